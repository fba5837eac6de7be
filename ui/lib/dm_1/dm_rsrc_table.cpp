// The attribute resource table itself: which handlers each attribute
// row has, filled in on the first check, and the check of the rows.
#include "dm_rsrc.h"

#include "dm_rsrc_parts.h"

using namespace dm_rsrc;

// ---- The table ----

namespace {

// A family stands for both the kind of value and the operations allowed on it. pick turns it into
// the create, change and get handlers. A new enumerator needs a case there too, since without one
// its rows silently end up with three null handlers.
enum Family {
  // pick has no case for this, so it gives null for create, change and get.
  F_NONE,
  F_PLAIN,    // set on create and change, 32-bit get
  F_PLAIN16,  // 16-bit get
  F_PLAIN8,   // 8-bit get
  // Differs from F_PLAIN8 only in having no change handler, so the value is fixed once the object
  // exists.
  F_CREATE8,  // create only, 8-bit get
  F_CHANGE,   // change only
  F_SET,      // create and change, no get
  F_GET,      // get only
  F_TEXT,     // create, change, get
  F_TEXT_SG,  // change and get
  F_TEXT_S,   // change only
  F_TEXT_CG,  // create and get
  F_TEXT_CS,  // create and change
  F_TEXT_G,   // get only
  F_DATA,     // create, change, get
  F_DATA_CS,  // create and change
  F_DATA_SG,  // change and get
  F_DATA_CG,  // create and get
  // fill_table skips pick for these rows and copies the five handlers as written. It is the one
  // way to give a row a query or defaults handler. Handlers written in a row of another family
  // would be ignored.
  F_SPECIAL,  // handlers given in the row
};

// One line of the compact description that fill_table expands into a DmResourceRow. The members
// are filled by position and those left out stay null, so the short rows need just an id, a family
// and a resource.
struct Spec {
  // Used directly as an index into DmObjectResourceTable, so it has to lie between 0 and
  // DM_RESOURCE_ROWS - 1.
  int id;
  Family family;
  // fill_table copies the pointer and not the text, so it must point to storage that lasts, as the
  // string literals below do. DsNjustify shows the use: its derived name would be "justify", but
  // the row needs "justification".
  const char* resource;  // null: the attribute name without "DsN"
  // All five have the same type, so the compiler cannot notice a handler in the wrong place.
  // Skipped columns need an explicit nullptr: DsNiconic writes two of them, for get and query,
  // before the h_iconic that belongs to defaults.
  DmResourceHandler create = nullptr, change = nullptr, get = nullptr, query = nullptr,
                    defaults = nullptr;
};

// Rows may stand in any order, as each is placed by its id. If an id came twice, the handlers of
// the later row would win. A combination that no family offers is spelled out as F_SPECIAL with
// generic handlers: DsNerror takes h_set for change and h_get32 for get, with no create.
// Attributes missing from the list still get an id and a resource name from fill_table, but no
// handlers.
constexpr Spec kSpecs[] = {
    // Plain values.
    {DsNprocess, F_PLAIN, nullptr},
    {DsNcontext, F_PLAIN, nullptr},
    {DsNprotocol, F_PLAIN, nullptr},
    {DsNsize, F_PLAIN, nullptr},
    {DsNselected, F_PLAIN, nullptr},
    {DsNrefCommand, F_PLAIN, nullptr},
    {DsNexitCode, F_PLAIN, nullptr},
    {DsNcreateMode, F_PLAIN, nullptr},
    {DsNaccessMode, F_PLAIN, nullptr},
    {DsNreadSize, F_PLAIN, nullptr},
    {DsNreason, F_PLAIN, nullptr},
    {DsNcontrol, F_PLAIN, nullptr},
    {DsNgravity, F_PLAIN, nullptr},
    {DsNbuttonState, F_PLAIN, nullptr},
    {DsNbutton, F_PLAIN, nullptr},
    {DsNstatusInd, F_PLAIN, nullptr},
    {DsNgridType, F_PLAIN, nullptr},
    {DsNgridEnableSelection, F_PLAIN, nullptr},
    {DsNgridSetState, F_PLAIN, nullptr},
    {DsNminWindowSize, F_PLAIN, nullptr},
    {DsNnumSets, F_PLAIN, nullptr},
    {DsNthisSet, F_PLAIN, nullptr},
    {DsNnumPoints, F_PLAIN, nullptr},
    {DsNthisPoint, F_PLAIN, nullptr},
    {DsNgraphType, F_PLAIN, nullptr},
    {DsNgraphStyle, F_PLAIN, nullptr},
    {DsNdrawMode, F_PLAIN, nullptr},
    {DsNgridLineStyle, F_PLAIN, nullptr},
    {DsNleftTitleStyle, F_PLAIN, nullptr},
    {DsNrightTitleStyle, F_PLAIN, nullptr},
    {DsNlabels, F_PLAIN, nullptr},
    {DsNlabelStyle, F_PLAIN, nullptr},
    {DsNlabelEvery, F_PLAIN, nullptr},
    {DsNlegendPos, F_PLAIN, nullptr},
    {DsNlegendSize, F_PLAIN, nullptr},
    {DsNlegendStyle, F_PLAIN, nullptr},
    {DsNlineStats, F_PLAIN, nullptr},
    {DsNbackgroundStyle, F_PLAIN, nullptr},
    {DsNbackgroundUse, F_PLAIN, nullptr},
    {DsNforegroundUse, F_PLAIN, nullptr},
    {DsNelevation, F_PLAIN, nullptr},
    {DsNtrue3D, F_PLAIN, nullptr},
    {DsNperspective, F_PLAIN, nullptr},
    {DsNclipDataType, F_PLAIN, nullptr},
    {DsNoffset, F_PLAIN, nullptr},
    {DsNeventReasonMask, F_PLAIN, nullptr},
    {DsNcompany, F_PLAIN, nullptr},
    {DsNfileIndex, F_PLAIN, nullptr},
    {DsNanchor, F_PLAIN, nullptr},
    {DsNfileCount, F_PLAIN, nullptr},
    {DsNfileFilterIndex, F_PLAIN, nullptr},
    {DsNdateTimeStyle, F_PLAIN, nullptr},
    {DsNdateTimeOptions, F_PLAIN, nullptr},
    {DsNshowState, F_PLAIN, nullptr},
    {DsNbackgroundMode, F_PLAIN, nullptr},
    {DsNgridStyle, F_PLAIN, nullptr},
    {DsNshadowThickness, F_PLAIN, nullptr},
    {DsNmaxLength, F_PLAIN, nullptr},
    {DsNsliderSize, F_PLAIN, nullptr},
    {DsNsliderValue, F_PLAIN, nullptr},
    {DsNmaximum, F_PLAIN, nullptr},
    {DsNincrement, F_PLAIN, nullptr},
    {DsNpageIncrement, F_PLAIN, nullptr},
    {DsNminimum, F_PLAIN, nullptr},
    {DsNjustify, F_PLAIN, "justification"},
    {DsNvpBorderWidth, F_PLAIN, nullptr},
    {DsNtopItem, F_PLAIN, nullptr},
    {DsNselectedId, F_PLAIN, nullptr},
    {DsNeditMode, F_PLAIN, nullptr},
    {DsNrotation, F_PLAIN, nullptr},
    {DsNtickStyle, F_PLAIN, nullptr},
    {DsNtickFreq, F_PLAIN, nullptr},
    {DsNrows, F_PLAIN, nullptr},
    {DsNcolumns, F_PLAIN, nullptr},
    {DsNsliderLength, F_PLAIN, nullptr},
    {DsNminColumns, F_PLAIN, nullptr},
    {DsNmaxColumns, F_PLAIN, nullptr},
    {DsNminRows, F_PLAIN, nullptr},
    {DsNmaxRows, F_PLAIN, nullptr},
    {DsNminWidth, F_PLAIN, nullptr},
    {DsNmaxWidth, F_PLAIN, nullptr},
    {DsNminHeight, F_PLAIN, nullptr},
    {DsNmaxHeight, F_PLAIN, nullptr},
    {DsNmaxWindowSize, F_PLAIN, nullptr},
    {DsNselectionCount, F_PLAIN, nullptr},
    {DsNitemCount, F_PLAIN, nullptr},
    {DsNrow, F_PLAIN, nullptr},
    {DsNcolumn, F_PLAIN, nullptr},
    {DsNcursorPosition, F_PLAIN, nullptr},
    {DsNchildPosX, F_PLAIN, "childXPos"},
    {DsNchildPosY, F_PLAIN, "childYPos"},
    // Plain 16-bit.
    {DsNgridX, F_PLAIN16, nullptr},
    {DsNgridY, F_PLAIN16, nullptr},
    {DsNgridWidth, F_PLAIN16, nullptr},
    {DsNgridHeight, F_PLAIN16, nullptr},
    {DsNnumRows, F_PLAIN16, nullptr},
    {DsNnumColumns, F_PLAIN16, nullptr},
    {DsNvspace, F_PLAIN16, nullptr},
    {DsNhspace, F_PLAIN16, nullptr},
    {DsNpacking, F_PLAIN16, nullptr},
    {DsNmarginLeft, F_PLAIN16, nullptr},
    {DsNmarginRight, F_PLAIN16, nullptr},
    {DsNmarginTop, F_PLAIN16, nullptr},
    {DsNmarginBottom, F_PLAIN16, nullptr},
    // Plain 8-bit.
    {DsNmapped, F_PLAIN8, "mappedWhenManaged"},
    {DsNeditable, F_PLAIN8, nullptr},
    {DsNrightToLeft, F_PLAIN8, nullptr},
    {DsNshowArrows, F_PLAIN8, nullptr},
    {DsNbusySaving, F_PLAIN8, nullptr},
    {DsNset, F_PLAIN8, "boxIsChecked"},
    {DsNwordWrap, F_PLAIN8, nullptr},
    {DsNallowMultiSelection, F_PLAIN8, nullptr},
    {DsNmultiInstance, F_PLAIN8, nullptr},
    {DsNmodified, F_PLAIN8, nullptr},
    {DsNtabSelected, F_PLAIN8, "selected"},
    {DsNstatus, F_PLAIN8, nullptr},
    {DsNenabled, F_PLAIN8, nullptr},
    {DsNrowHeader, F_PLAIN8, nullptr},
    {DsNcolHeader, F_PLAIN8, nullptr},
    {DsNmultiLine, F_PLAIN8, nullptr},
    {DsNpasswordField, F_PLAIN8, nullptr},
    {DsNzoom, F_PLAIN8, nullptr},
    {DsNfixedWidth, F_PLAIN8, nullptr},
    {DsNfixedHeight, F_PLAIN8, nullptr},
    {DsNdockable, F_PLAIN8, nullptr},
    {DsNblockMode, F_PLAIN8, nullptr},
    {DsNappendMode, F_PLAIN8, nullptr},
    {DsNhelpType, F_PLAIN8, nullptr},
    {DsNbinaryMode, F_PLAIN8, nullptr},
    {DsNgridFooter, F_PLAIN8, nullptr},
    {DsNconvertSoftReturn, F_PLAIN8, nullptr},
    {DsNhighlightSelection, F_PLAIN8, nullptr},
    {DsNvisible, F_PLAIN8, nullptr},
    {DsNpageMode, F_PLAIN8, nullptr},
    {DsNsynchronized, F_PLAIN8, nullptr},
    {DsNextendedEvents, F_PLAIN8, nullptr},
    {DsNdialogType, F_PLAIN8, nullptr},
    {DsNurlDetection, F_PLAIN8, nullptr},
    {DsNscrollBarPlacement, F_PLAIN8, "scrollbarPlacement"},
    // Create only, 8-bit get.
    {DsNdialog, F_CREATE8, nullptr},
    {DsNresizable, F_CREATE8, "resizeable"},
    {DsNmodal, F_CREATE8, nullptr},
    {DsNinsideParent, F_CREATE8, nullptr},
    {DsNclose, F_CREATE8, nullptr},
    {DsNhelpButton, F_CREATE8, nullptr},
    // Change only.
    {DsNoleNotify, F_CHANGE, nullptr},
    {DsNmoveFocus, F_CHANGE, nullptr},
    {DsNstartHelpMode, F_CHANGE, nullptr},
    {DsNindexBased, F_CHANGE, nullptr},
    {DsNerror, F_SPECIAL, nullptr, nullptr, h_set, h_get32},
    {DsNfreezeColumns, F_SPECIAL, nullptr, nullptr, h_set, h_get8},
    // Set only.
    {DsNformat, F_SET, nullptr},
    {DsNstatusPane, F_SET, nullptr},
    {DsNaction, F_SET, nullptr},
    // Get only.
    {DsNboxWidth, F_GET, nullptr},
    {DsNboxHeight, F_GET, nullptr},
    {DsNdefaultButton, F_SPECIAL, nullptr, h_set, nullptr, h_get32},
    // Texts.
    {DsNstring, F_TEXT, nullptr},
    {DsNname, F_TEXT, "label"},
    {DsNfilter, F_TEXT, nullptr},
    {DsNobjectName, F_TEXT, nullptr},
    {DsNclassId, F_TEXT, nullptr},
    {DsNprogId, F_TEXT, nullptr},
    {DsNappName, F_TEXT, nullptr},
    {DsNcommandLine, F_TEXT, nullptr},
    {DsNdirectory, F_TEXT, nullptr},
    {DsNstdin, F_TEXT, nullptr},
    {DsNstdout, F_TEXT, nullptr},
    {DsNstderr, F_TEXT, nullptr},
    {DsNfileName, F_TEXT, nullptr},
    {DsNgraphTitle, F_TEXT, nullptr},
    {DsNleftTitle, F_TEXT, nullptr},
    {DsNrightTitle, F_TEXT, nullptr},
    {DsNbottomTitle, F_TEXT, nullptr},
    {DsNtable, F_TEXT, nullptr},
    {DsNdefaultFileExtension, F_TEXT, nullptr},
    {DsNfileFilter, F_TEXT, nullptr},
    {DsNsession, F_TEXT, nullptr},
    {DsNquery, F_TEXT, nullptr},
    {DsNdialogTitle, F_TEXT, nullptr},
    {DsNdateTimeFormat, F_TEXT, nullptr},
    {DsNtoday, F_TEXT, nullptr},
    {DsNfunctionCall, F_TEXT_SG, nullptr},
    {DsNenum, F_TEXT_SG, nullptr},
    {DsNreturnString, F_TEXT_S, nullptr},
    {DsNbuttonNames, F_TEXT_CG, nullptr},
    {DsNstatusText, F_TEXT_CS, nullptr},
    {DsNdocName, F_TEXT_G, nullptr},
    {DsNdllName, F_TEXT_G, nullptr},
    // Data blocks.
    {DsNdata, F_SPECIAL, nullptr, h_data_set, h_data_set, h_data_or_cells},
    {DsNmenuData, F_DATA, nullptr},
    {DsNreturnCall, F_DATA, nullptr},
    {DsNfieldData, F_DATA, nullptr},
    {DsNstringArray, F_DATA, nullptr},
    {DsNfileNameArray, F_DATA, nullptr},
    {DsNfunctionCallVoid, F_DATA, nullptr},
    {DsNenumArray, F_DATA, nullptr},
    {DsNcommandStrings, F_DATA_CS, nullptr},
    {DsNlabelText, F_DATA_CS, nullptr},
    {DsNyLabelText, F_DATA_CS, nullptr},
    {DsNzLabelText, F_DATA_CS, nullptr},
    {DsNlegendText, F_DATA_CS, nullptr},
    {DsNnativeData, F_DATA_SG, nullptr},
    // Long arrays (the element count travels as the record's length).
    {DsNselectionArray, F_DATA, nullptr},
    {DsNcolWidth, F_DATA, nullptr},
    {DsNrowHeight, F_DATA, nullptr},
    {DsNcommandList, F_DATA_CS, nullptr},
    {DsNstateList, F_DATA_CS, nullptr},
    {DsNtypeList, F_DATA_CS, nullptr},
    {DsNstatusLength, F_DATA_CS, nullptr},
    {DsNgraphData, F_DATA_CS, nullptr},
    {DsNextraData, F_DATA_CS, nullptr},
    {DsNcmdStateList, F_DATA_CS, nullptr},
    {DsNdbFieldType, F_DATA_CS, nullptr},
    {DsNdbFieldValue, F_DATA_CS, nullptr},
    {DsNbuttons, F_DATA_CG, nullptr},
    // Geometry.
    {DsNx, F_SPECIAL, nullptr, h_geometry_set, h_geometry_set, h_geometry_get},
    {DsNy, F_SPECIAL, nullptr, h_geometry_set, h_geometry_set, h_geometry_get},
    {DsNwidth, F_SPECIAL, nullptr, h_geometry_set, h_geometry_set, h_geometry_get},
    {DsNheight, F_SPECIAL, nullptr, h_geometry_set, h_geometry_set, h_geometry_get},
    {DsNborderWidth, F_SPECIAL, nullptr, h_geometry_set, h_geometry_set, h_geometry_get},
    {DsNrootX, F_SPECIAL, nullptr, nullptr, nullptr, h_root_get},
    {DsNrootY, F_SPECIAL, nullptr, nullptr, nullptr, h_root_get},
    // Colours.
    {DsNforeground, F_SPECIAL, nullptr, h_color_set, h_color_set, h_color_get, nullptr,
     h_color_default},
    {DsNbackground, F_SPECIAL, nullptr, h_color_set, h_color_set, h_color_get, nullptr,
     h_color_default},
    {DsNborderColor, F_SPECIAL, nullptr, h_color_set, h_color_set, h_color_get, nullptr,
     h_color_default},
    {DsNfocusColor, F_SPECIAL, nullptr, h_color_set, h_color_set, h_color_get},
    {DsNgridColor, F_SPECIAL, nullptr, h_color_set, h_color_set, h_color_get},
    {DsNframeForeground, F_SPECIAL, nullptr, nullptr, nullptr, h_frame_color_get},
    {DsNframeBackground, F_SPECIAL, nullptr, nullptr, nullptr, h_frame_color_get},
    {DsNbackgroundColor, F_SPECIAL, nullptr, DmSetColorAttribute, DmSetColorAttribute, h_get32},
    {DsNforegroundColor, F_SPECIAL, nullptr, DmSetColorAttribute, DmSetColorAttribute, h_get32},
    // Special rows.
    {DsNsetState, F_SPECIAL, nullptr, h_set_state, h_set_state},
    {DsNreturnValue, F_SPECIAL, nullptr, h_return_value, h_return_value, h_return_value},
    {DsNretValue, F_SPECIAL, nullptr, h_return_value, h_return_value, h_return_value},
    {DsNtitle, F_SPECIAL, nullptr, h_title, h_title, h_text_get},
    {DsNtoolTip, F_SPECIAL, nullptr, h_title, h_title, h_text_get},
    {DsNmnemonic, F_SPECIAL, nullptr, h_mnemonic, h_mnemonic},
    {DsNshowAsDefault, F_SPECIAL, nullptr, h_show_as_default, h_show_as_default, h_get8},
    {DsNshadowType, F_SPECIAL, "shadowStyle", h_shadow_type, h_shadow_type, h_get8},
    {DsNspace, F_SPECIAL, nullptr, h_space_set, h_space_set, h_space_get},
    {DsNfixedDimension, F_SPECIAL, nullptr, h_invert_set, h_invert_set, h_invert_get},
    {DsNorientation, F_SPECIAL, nullptr, h_invert_set, h_invert_set, h_invert_get},
    {DsNinferiorPointerCursor, F_SPECIAL, "cursorShape", h_cursor_set, h_cursor_set, h_cursor_get},
    {DsNsuperiorPointerCursor, F_SPECIAL, "superCursorShape", h_cursor_set, h_cursor_set,
     h_cursor_get},
    {DsNeventMask, F_SPECIAL, nullptr, h_event_mask, h_event_mask, h_event_mask},
    {DsNobjectType, F_SPECIAL, nullptr, nullptr, nullptr, h_object_type},
    {DsNparent, F_SPECIAL, nullptr, nullptr, nullptr, h_parent},
    {DsNdisplay, F_SPECIAL, nullptr, nullptr, nullptr, nullptr, h_query_zero},
    {DsNrange, F_SPECIAL, nullptr, h_range, h_range, nullptr},
    {DsNflags, F_SPECIAL, nullptr, h_flags, h_flags, h_flags},
    {DsNmode, F_SPECIAL, nullptr, h_mode, h_mode, h_mode},
    {DsNiconic, F_SPECIAL, nullptr, h_iconic, h_iconic, nullptr, nullptr, h_iconic},
    {DsNprocessGroup, F_SPECIAL, nullptr, h_process_group, h_process_group, h_process_group},
    {DsNwindow, F_SPECIAL, nullptr, h_nothing, h_nothing, h_window},
    {DsNsubMenu, F_SPECIAL, "menuId", h_nothing, h_nothing, h_nothing},
    {DsNpopupMenu, F_SPECIAL, "menu", h_popup_menu, h_popup_menu, h_popup_menu},
    {DsNbarMenu, F_SPECIAL, "menu", h_bar_menu, h_bar_menu, h_bar_menu},
    {DsNinLineWith, F_SPECIAL, nullptr, h_in_line_with},
    {DsNattribute, F_SPECIAL, nullptr, h_attribute, h_attribute, h_attribute},
    {DsNfont, F_SPECIAL, "fontSet", h_font_set, h_font_set, h_font_set, nullptr, h_font_set},
    {DsNfontSet, F_SPECIAL, "fontSet", h_font_set, h_font_set, h_font_set, nullptr, h_font_set},
    {DsNpixmap, F_SPECIAL, "image", h_image, h_image, h_image},
    {DsNinsensitiveImage, F_SPECIAL, nullptr, h_image, h_image, h_image},
    {DsNinvertImage, F_SPECIAL, nullptr, h_image, h_image, h_image},
    {DsNimageList, F_SPECIAL, nullptr, h_image_list, h_image_list},
    {DsNobjectList, F_SPECIAL, nullptr, h_object_list, h_object_list},
    {DsNdragNames, F_SPECIAL, nullptr, h_drag_names, h_drag_names},
    {DsNobject, F_SPECIAL, nullptr, nullptr, h_ole_object},
    {DsNtoggleBehavior, F_SPECIAL, nullptr, h_toggle, h_toggle, h_toggle},
    {DsNtreeData, F_SPECIAL, nullptr, h_tree_data, h_tree_data},
    {DsNacceleratorTable, F_SPECIAL, nullptr, DmSetAcceleratorTable, DmSetAcceleratorTable,
     DmSetAcceleratorTable},
    {DsNfirstSubObject, F_SPECIAL, nullptr, nullptr, DmChangeGWindowSubObject},
    {DsNlastSubObject, F_SPECIAL, nullptr, nullptr, DmChangeGWindowSubObject},
    {DsNnextSubObject, F_SPECIAL, nullptr, nullptr, DmChangeGWindowSubObject},
    {DsNprevSubObject, F_SPECIAL, nullptr, nullptr, DmChangeGWindowSubObject},
};

// Gives the handler for one column of a family row, or null where the family does not allow the
// operation. fill_table calls it once for each of the three modes. Query and defaults are outside
// its reach.
DmResourceHandler pick(Family f, int mode) {
  // mode: 0 create, 1 change, 2 get
  switch (f) {
    case F_PLAIN:
      // Create and change both fall to h_set. The three plain families differ just in the getter,
      // which has to match the width of the value.
      return mode == 2 ? h_get32 : h_set;
    case F_PLAIN16:
      return mode == 2 ? h_get16 : h_set;
    case F_PLAIN8:
      return mode == 2 ? h_get8 : h_set;
    case F_CREATE8:
      // Reads as three cases: mode 0 gives h_set, mode 2 gives h_get8, and what remains, mode 1,
      // gives null.
      return mode == 0 ? h_set : mode == 2 ? h_get8 : nullptr;
    case F_CHANGE:
      return mode == 1 ? h_set : nullptr;
    case F_SET:
      return mode == 2 ? nullptr : h_set;
    case F_GET:
      // The getter is the 32-bit one. A read-only value of another width needs an F_SPECIAL row
      // with its own getter.
      return mode == 2 ? h_get32 : nullptr;
    case F_TEXT:
      return mode == 2 ? h_text_get : h_text_set;
    case F_TEXT_SG:
      // Traced for DsNenum: mode 0 gives null, mode 1 gives h_text_set and mode 2 gives
      // h_text_get. The test for the forbidden mode comes first, because the last branch takes
      // whatever is left.
      return mode == 0 ? nullptr : mode == 2 ? h_text_get : h_text_set;
    case F_TEXT_S:
      return mode == 1 ? h_text_set : nullptr;
    case F_TEXT_CG:
      // Here the forbidden mode is 1: DsNbuttonNames can be given at creation and read later, but
      // not changed.
      return mode == 1 ? nullptr : mode == 2 ? h_text_get : h_text_set;
    case F_TEXT_CS:
      return mode == 2 ? nullptr : h_text_set;
    case F_TEXT_G:
      return mode == 2 ? h_text_get : nullptr;
    case F_DATA:
      // Long arrays use this family as well as byte blocks, so both data handlers must cope with
      // either form.
      return mode == 2 ? h_data_get : h_data_set;
    case F_DATA_CS:
      return mode == 2 ? nullptr : h_data_set;
    case F_DATA_SG:
      // Same pattern as F_TEXT_SG, with the data handlers in place of the text ones.
      return mode == 0 ? nullptr : mode == 2 ? h_data_get : h_data_set;
    case F_DATA_CG:
      // Same pattern as F_TEXT_CG: DsNbuttons is set at creation and read, never changed.
      return mode == 1 ? nullptr : mode == 2 ? h_data_get : h_data_set;
    // Reached for F_NONE and F_SPECIAL. The latter does not get here from fill_table, which copies
    // those handlers itself.
    default:
      return nullptr;
  }
}

// A plain flag without a lock, so the first check of the table has to finish before another thread
// starts one or reads the rows.
bool g_filled = false;

// Builds the table in two passes. The first gives each row its id and a derived resource name, the
// second adds the handlers and the special names from kSpecs. The order matters: run the other way
// round, the derived names would overwrite the ones that kSpecs sets.
void fill_table() {
  // Later calls leave the table as it is, so a row altered after the first check is not put back.
  if (g_filled) return;
  g_filled = true;
  // Covers all rows, not just those in kSpecs, so that the id check holds for attributes without
  // handlers too.
  for (int i = 0; i < DM_RESOURCE_ROWS; ++i) {
    DmResourceRow& r = DmObjectResourceTable[i];
    // Sets up the rule that DmCheckResourceRows tests: a row's id equals its position. It stands
    // before the skip below so that row 0 passes that test as well.
    r.id = i;
    // Row 0 keeps the resource it had from the table's definition, and DsAttributeName is not
    // asked about it.
    if (i == 0) continue;  // no attribute
    const char* name = DsAttributeName(i);
    // The condition covers three cases. A null name stays null, "DsNmaxRows" becomes "maxRows",
    // and a name without the prefix is used whole. name + 3 points into the string that
    // DsAttributeName returned, so that string has to last as long as the table.
    r.resource = name && std::strncmp(name, "DsN", 3) == 0 ? name + 3 : name;
  }
  for (const Spec& s : kSpecs) {
    DmResourceRow& r = DmObjectResourceTable[s.id];
    // A null keeps the name derived in the first pass, so a row states a resource only where the
    // toolkit's name differs, as with "resizeable" for DsNresizable.
    if (s.resource) r.resource = s.resource;
    if (s.family == F_SPECIAL) {
      // All five columns are assigned, nulls included, so the row ends up exactly as kSpecs
      // describes it.
      r.create = s.create;
      r.change = s.change;
      r.get = s.get;
      r.query = s.query;
      r.defaults = s.defaults;
    } else {
      // Only three columns are written here. Query and defaults stay as the table's definition
      // left them.
      r.create = pick(s.family, 0);
      r.change = pick(s.family, 1);
      r.get = pick(s.family, 2);
    }
  }
}

}  // namespace

// Has no initialisers: its names and handlers come from fill_table. DmCheckObjectResourceTable
// therefore has to run before a row is looked up.
DmResourceRow DmObjectResourceTable[DM_RESOURCE_ROWS];

namespace {
// The line is passed in so that the report points at the check that failed and not at this helper.
void report_row_error(int line, int row) {
  // The text already ends in a newline, so the trace format below adds none. It is used twice, so
  // it must still be intact after the report.
  const char* text = DsFormatMessage("error in resource %d\n", row);
  // The function name is fixed, so a failure found by calling DmCheckResourceRows directly is also
  // reported under DmCheckObjectResourceTable.
  DsReportError(kSource, line, "DmCheckObjectResourceTable", 3, "DS_NOKEYWORD", text);
  // The text is passed as an argument and not as the format, so a percent sign in it would be
  // printed as it is.
  DsTrace("%s: %s", "DmCheckObjectResourceTable", text);
}
}  // namespace

// Tests that each row's id equals its position, the rule that makes looking up an attribute by
// index valid. Returns 1 when all rows match and 0 at the first that does not. It takes the rows
// as a parameter, so it can check an array other than DmObjectResourceTable.
int DmCheckResourceRows(DmResourceRow* rows, int count) {
  // A count of zero or less skips the loop and gives 1 without touching rows.
  for (int i = 0; i < count; ++i) {
    // With ids 0, 1, 3 and a count of 3, the rows 0 and 1 pass, then i = 2 meets id 3: row 2 is
    // reported and the result is 0.
    if (rows[i].id != i) {
      // Reports the position and not the id found there, since the position tells which row to
      // look at.
      report_row_error(__LINE__, i);
      // Stops at the first wrong row. One missing row shifts all that follow, and reporting each
      // of them would add nothing.
      return 0;
    }
  }
  return 1;
}

// The entry point that makes the table ready and then verifies it. The result is that of
// DmCheckResourceRows: 1 for good, 0 for a bad row. Repeated calls repeat the check but not the
// filling.
int DmCheckObjectResourceTable() {
  // Has to come before the check, since it is what gives the rows their ids.
  fill_table();
  // Set before the check and on each call, so the count is in place even when the result is 0. A
  // caller has to go by the result and not by the count.
  dm_object_resource_count = DM_RESOURCE_ROWS;
  // On the first call the ids have just been written and match. The check tells more on later
  // calls: fill_table then returns at once, so a row whose id was overwritten in the meantime is
  // found here and not quietly repaired.
  return DmCheckResourceRows(DmObjectResourceTable, DM_RESOURCE_ROWS);
}
