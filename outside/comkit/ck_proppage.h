// ck::PropertyPage: a property page of a property frame, over a dialog
// resource of the module.
//
// The frame creates the page, gives it its site and objects, asks for its
// title and size, then activates it (the dialog is made as a child of the
// frame), shows and moves it, asks whether it is dirty and applies it.
// A derived page gives the dialog's initialisation, its command reactions
// and its Apply; it tells the site of changes through set_dirty.
#pragma once

#include "comkit.h"

namespace ck {

class PropertyPage : public ObjectRoot, public IPropertyPage {
 public:
  // DIALOG, TITLE and DOC are resource ids of the module (the dialog and
  // two strings).
  PropertyPage(IUnknown* outer, UINT dialog, UINT title, UINT doc);
  ~PropertyPage() override;
  CK_DELEGATING_UNKNOWN

  STDMETHODIMP SetPageSite(IPropertyPageSite* site) override;
  STDMETHODIMP Activate(HWND parent, LPCRECT rect, BOOL modal) override;
  STDMETHODIMP Deactivate() override;
  STDMETHODIMP GetPageInfo(PROPPAGEINFO* info) override;
  STDMETHODIMP SetObjects(ULONG count, IUnknown** objects) override;
  STDMETHODIMP Show(UINT cmd) override;
  STDMETHODIMP Move(LPCRECT rect) override;
  STDMETHODIMP IsPageDirty() override;
  STDMETHODIMP Apply() override;
  STDMETHODIMP Help(LPCOLESTR dir) override;
  STDMETHODIMP TranslateAccelerator(MSG* msg) override;

  HWND window() const { return hwnd_; }

 protected:
  void* find_interface(REFIID iid) override;
  // The first object the frame gave, or null.
  IUnknown* first_object() const { return objects_.empty() ? nullptr : objects_[0]; }
  // Sets the dirty flag; a dirty page tells its site, a clean one does not.
  void set_dirty(bool dirty);
  bool dirty() const { return dirty_; }

  virtual void on_init_dialog() = 0;
  virtual void on_command(WORD id, WORD code) = 0;
  virtual void on_apply() = 0;
  virtual void on_destroy() {}

 private:
  static INT_PTR CALLBACK dialog_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  static LRESULT CALLBACK parent_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id,
                                      DWORD_PTR self);
  void release_objects();
  UINT dialog_, title_, doc_;
  HWND hwnd_ = nullptr;
  HWND parent_ = nullptr;
  IPropertyPageSite* site_ = nullptr;
  std::vector<IUnknown*> objects_;
  bool dirty_ = false;
};

// The size in pixels of dialog resource ID of MODULE, from its dialog
// units and its font; false when the resource is missing or malformed.
bool dialog_size(HINSTANCE module, UINT id, SIZE* out);

// The frame window of a page: parents of child windows climbed, owners of
// others.
HWND frame_of(HWND page);

}  // namespace ck
