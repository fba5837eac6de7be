// A small installation media tree for the installer library's tests: every
// file an installation run reads from the media, a few hundred kilobytes in
// all, the archives made by the real compress and qpack. The same bytes on
// every run (contents from a fixed generator; the archive format keeps no
// times) and no password anywhere in it.
//
// The tree (CdDir is ROOT):
//   disk.info                  [GENERAL], [PORTINGSET] (the Linux porting set
//                              archive to /lib, the global archive to /),
//                              [APPLFILES] (one archive to /lib/appl)
//   portingset/ps_linux.qpk.Z, portingset/Global.qpk.Z, applfiles/appl.qpk.Z
//   install.info               package combinations, package lines line.0000
//                              and line.0001, a company, demo tables, a demo
//                              model, users, the tools VRC, the locale
//   dictionary/line.0000/...   a tree below a package line, with `components`
//                              and no patch01 (no "UnpackPatches")
//   dictionary/line.0001/...   with patch01/ (gives "UnpackPatches")
//   dictionary/<tools object>  the six tools objects, five of them with their
//                              companion (odllfilehand has none)
//   dictionary/utolm           the user template with its "locale:" line
//   dictionary/htmlhelp/EN/    help files of a listed and an unlisted VRC
//   commfunc/demo/tables1/...  the demo tables of the "*demotbls" line
//   demo/model1/...            the demo model of the "*demmodel" line
//   lts/                       language texts: two of the listed VRC, one of
//                              another, one without "_" (never sent)
//   vm/                        the nine library files for release 6.2, the
//                              fake server shell as LINUX/qorshell6.2 with
//                              a shared library in LINUX/shlib, and the local
//                              shell as Windows_NT/ntqorshell.exe
//   InstallableUnit.Info       the [InstallableUnit] section
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include "qap.h"
#endif

namespace qaptest {

namespace media_fs = std::filesystem;

// The VRC the server's VRC list of the tests names, and the tools VRC.
inline constexpr const char* kMediaVrc = "T70_a";

// Deterministic filler: LEN bytes from a linear congruential generator
// seeded with SEED; TEXT gives printable lines.
inline std::string media_filler(std::uint32_t seed, std::size_t len, bool text) {
  std::string out;
  out.reserve(len);
  std::uint32_t x = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < len; ++i) {
    x = x * 1664525u + 1013904223u;
    if (text)
      out += (i % 64 == 63) ? '\n' : static_cast<char>('a' + (x >> 24) % 26);
    else
      out += static_cast<char>(x >> 24);
  }
  return out;
}

inline bool media_put(const media_fs::path& file, const std::string& bytes) {
  std::error_code ec;
  media_fs::create_directories(file.parent_path(), ec);
  std::ofstream f(file, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

// The packing tools of this build and the shells the tree carries.
struct MediaTools {
  std::string compress;     // the compress program (a path this process opens)
  std::string qpack;        // the qpack program
  std::string unix_shell;   // the fake server shell for other targets
  std::string local_shell;  // the shell program of the local target
};

// Runs the tool COMMAND (a Windows-style command line whose first word is
// "compress.exe" or "qpack.exe", both copied into DIR) in DIR: 0 when it
// exits with 0.
#ifdef _WIN32
inline int media_run(const media_fs::path& dir, const std::string& command, QapData* ctx) {
  char old[MAX_PATH];
  GetCurrentDirectoryA(sizeof old, old);
  if (!SetCurrentDirectoryA(dir.string().c_str())) return -1;
  unsigned long code = 0;
  std::string cmd = command;
  int rc = QapCreateProcess(cmd.c_str(), 0, 1, "", &code, ctx);
  SetCurrentDirectoryA(old);
  return rc;
}
#else
inline int media_run(const media_fs::path& dir, const std::string& command, void*) {
  // The tree lives in a test's temporary folder, whose name holds no quote.
  std::string cmd = "cd '" + dir.string() + "' && ./" + command + " >/dev/null";
  return std::system(cmd.c_str()) == 0 ? 0 : -1;
}
#endif

// The source trees of the three archives, below WORK/src-<archive>.
struct MediaArchive {
  const char* name;  // archive name without ".Z"
  const char* dir;   // media subdirectory
  const char* top;   // the directory packed (the archive's first path part)
};
inline const std::vector<MediaArchive>& media_archives() {
  static const std::vector<MediaArchive> a = {
      {"ps_linux.qpk", "portingset", "bin"},
      {"Global.qpk", "portingset", "global"},
      {"appl.qpk", "applfiles", "appl"},
  };
  return a;
}

// The files of each archive's source tree (relative to its packed
// directory's parent) with their contents.
inline std::vector<std::pair<std::string, std::string>> media_archive_files(std::size_t i) {
  std::vector<std::pair<std::string, std::string>> f;
  switch (i) {
    case 0:
      f.push_back({"bin/qorsrv", media_filler(11, 40000, false)});
      f.push_back({"bin/qorexec", media_filler(12, 20000, false)});
      f.push_back({"bin/scripts/start.sh", "#!/bin/sh\nexit 0\n"});
      break;
    case 1:
      f.push_back({"global/lib/defaults/all", media_filler(21, 6000, true)});
      f.push_back({"global/lib/labels/en.lbl", media_filler(22, 9000, true)});
      f.push_back({"global/etc/readme.txt", "line one\r\nline two\n"});
      break;
    default:
      f.push_back({"appl/forms/main.frm", media_filler(31, 15000, true)});
      f.push_back({"appl/data/table.bin", media_filler(32, 12000, false)});
      break;
  }
  return f;
}

// The install description file of the tree.
inline std::string media_install_info() {
  return "*pacc____:PC_A____Package_comb_A__________________1\n"
         "*pacc____:PC_B____Package_comb_B__________________1\n"
         "*plcomb__:PC_A____LINE_A______\n"
         "*plcomb__:PC_B____LINE_B______\n"
         "line.0000:LINE_A______\n"
         "line.0001:LINE_B______\n"
         "*comp____:XXXDemo__company_XXX_____________PC_A____\n"
         "*demotbls:DEMO_TABLES____demo/tables1\n"
         "*demmodel:XXX/demo/model1\n"
         "*user____:root________000Super_user____________________PC_A____1\n"
         "*user____:tolm________000Tools_owner___________________PC_A____1\n"
         "*toolsvrc:T70_a/rest\n"
         "*img_locale:en_US\n";
}

// The nine library files of the runtime tree for release 6.2.
inline const std::vector<std::string>& media_vm_lib_names() {
  static const std::vector<std::string> n = {
      "xcs_c6.2",   "xcs_locale6.2", "ipc_info.nt",  "ipc_info.unix", "fd6.2.Install",
      "ISO-8859-1", "ISO88591.N2U",  "ISO88591.U2N", "utolm"};
  return n;
}

// Writes the whole tree into ROOT (created; WORK is a scratch folder
// beside it where the tools pack, left empty). Empty on success, else what failed.
template <typename Ctx>
std::string build_media_tree(const media_fs::path& root, const media_fs::path& work,
                             const MediaTools& tools, Ctx* ctx) {
  std::error_code ec;
  media_fs::create_directories(root, ec);
  media_fs::create_directories(work, ec);
  if (ec) return "cannot create " + root.string();
  auto put = [&](const std::string& rel, const std::string& bytes) {
    if (!media_put(root / rel, bytes)) throw std::string("cannot write " + rel);
  };
  try {
    put("disk.info",
        "[GENERAL]\n"
        "media=qor test media\n"
        "[PORTINGSET]\n"
        "LINUX,Linux_x86_64:ps_linux.qpk=/bin\n"
        "LINUX,Linux_x86_64:Global.qpk=/\n"
        "[APPLFILES]\n"
        "appl.qpk=/lib/appl\n");

    // The archives, packed and squeezed by the real tools in WORK.
    const auto& archives = media_archives();
    for (std::size_t i = 0; i < archives.size(); ++i) {
      media_fs::path src = work / ("src" + std::to_string(i));
      media_fs::remove_all(src, ec);
      for (const auto& [rel, bytes] : media_archive_files(i))
        if (!media_put(src / rel, bytes)) throw std::string("cannot write " + rel);
      std::string archive = archives[i].name;
      media_fs::copy_file(tools.qpack, src / "qpack.exe");
      media_fs::copy_file(tools.compress, src / "compress.exe");
      if (media_run(src, std::string("qpack.exe -p -i ") + archives[i].top + " -o " + archive,
                    ctx) != 0)
        throw std::string("qpack failed on " + archive);
      if (media_run(src, "compress.exe -f " + archive, ctx) != 0)
        throw std::string("compress failed on " + archive);
      media_fs::create_directories(root / archives[i].dir);
      media_fs::rename(src / (archive + ".Z"), root / archives[i].dir / (archive + ".Z"));
      media_fs::remove_all(src, ec);
    }

    put("install.info", media_install_info());

    // Package lines: a tree with relative paths below line.0000, which
    // carries `components` and no patch01; line.0001 brings its patches.
    put("dictionary/line.0000/components", "comp_a\ncomp_b\n");
    put("dictionary/line.0000/data/tables/t1.dat", media_filler(41, 8000, false));
    put("dictionary/line.0000/data/tables/deep/er/t2.dat", media_filler(42, 3000, false));
    put("dictionary/line.0000/forms/f1.frm", media_filler(43, 5000, true));
    put("dictionary/line.0001/components", "comp_c\n");
    put("dictionary/line.0001/patch01/p1.dat", media_filler(44, 4000, false));
    put("dictionary/line.0001/forms/f2.frm", media_filler(45, 3000, true));

    // The tools objects and their companions (the last one has none).
    const char* objects[] = {"oiex1287",    "ostpmess",  "odllvrchandl",
                             "odllinstall", "odlltable", "odllfilehand"};
    std::uint32_t seed = 50;
    for (const char* o : objects) {
      std::string name = o;
      put("dictionary/" + name, media_filler(++seed, 6000, false));
      if (name != "odllfilehand")
        put("dictionary/p" + name.substr(1) + "0", media_filler(++seed, 2000, false));
    }
    put("dictionary/utolm", "pacc:PC_A\nlocale:de_DE\nunixuser:tolm\nmenu:main\n");

    // Help files and language texts; only the listed VRC's are sent.
    put("dictionary/htmlhelp/EN/T70_a.chm", media_filler(61, 12000, false));
    put("dictionary/htmlhelp/EN/X99_z.chm", media_filler(62, 2000, false));
    put("lts/EN_T70_a.xml", "<lts lang=\"EN\">" + media_filler(63, 6000, true) + "</lts>\n");
    put("lts/DE_T70_a_.xml", "<lts lang=\"DE\">" + media_filler(64, 6000, true) + "</lts>\n");
    put("lts/FR_X99_z.xml", "<lts lang=\"FR\"/>\n");
    put("lts/EN.xml", "<lts lang=\"EN\"/>\n");

    // Demo tables ("*demotbls": commfunc/demo, path tables1) and the demo
    // model ("*demmodel": demo/model1 below the media).
    put("commfunc/demo/tables1/cust.tbl", media_filler(71, 7000, false));
    put("commfunc/demo/tables1/sub/items.tbl", media_filler(72, 5000, false));
    put("demo/model1/model.def", media_filler(73, 4000, true));
    put("demo/model1/docs/readme.txt", "demo model\n");

    // The runtime tree's library files and programs.
    for (const std::string& n : media_vm_lib_names()) {
      if (n == "utolm")
        put("vm/utolm", "pacc:PC_A\nunixuser:nobody\nlocale:en_US\n");
      else if (n == "ipc_info.nt")
        put("vm/" + n, "qorsrv            s       ${QOR}\\bin\\qorsrv.exe\n");
      else if (n == "ipc_info.unix")
        put("vm/" + n, "qorsrv            s       ${QOR}/bin/qorsrv\n");
      else
        put("vm/" + n, n + "\n" + media_filler(static_cast<std::uint32_t>(n.size()), 1500, true));
    }
    media_fs::create_directories(root / "vm" / "LINUX" / "shlib");
    media_fs::create_directories(root / "vm" / "Windows_NT");
    media_fs::copy_file(tools.unix_shell, root / "vm" / "LINUX" / "qorshell6.2",
                        media_fs::copy_options::overwrite_existing);
    media_fs::copy_file(tools.local_shell, root / "vm" / "Windows_NT" / "ntqorshell.exe",
                        media_fs::copy_options::overwrite_existing);
    put("vm/LINUX/qorutil", media_filler(81, 9000, false));
    put("vm/LINUX/shlib/libqorrt.so", media_filler(82, 15000, false));

    put("InstallableUnit.Info",
        "[InstallableUnit]\n"
        "key=QORTEST\n"
        "name=Qor test media\n"
        "version=7.1\n"
        "build=0001\n"
        "type=base\n"
        "setuptype=1\n"
        "pmc_version=2\n"
        "secureftprexecaware=1\n");
  } catch (const std::string& what) {
    return what;
  } catch (const media_fs::filesystem_error& e) {
    return e.what();
  }
  return "";
}

}  // namespace qaptest
