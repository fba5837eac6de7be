// The shared-library loader: the search-path builder, version bases,
// machine names and image machine types everywhere; under Windows the
// search order, the machine-type check, the member name and the lookups
// with fixture libraries built beside this test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "al_image.h"
#include "al_sli.h"
#include "al_stream.h"
#include "al_trace.h"
#include "log_test_util.h"

namespace {

// ---- ExtendPath ----

struct ExtendCase {
  const char* what;
  const char* path;
  // A list separated by semicolons; empty elements in it are passed over.
  const char* elements;
  const char* result_path;
  // 1 when something was added, 0 when the path had it all already, -1 when an element did not
  // fit.
  int result;
};

// Entries are compared whole and without regard to case, and the spelling already in the path
// stays. In "y;X;z" against "x", y is appended, X matches x, and z is appended, which gives
// "x;y;z". An element added earlier in the same call counts as present for the later ones.
TEST(SliExtendPath, AddsOnlyWhatThePathLacks) {
  const ExtendCase cases[] = {
      {"empty path", "", "C:\\a", "C:\\a", 1},
      {"separator put in front", "C:\\a", "C:\\b", "C:\\a;C:\\b", 1},
      {"no second separator", "C:\\a;", "C:\\b", "C:\\a;C:\\b", 1},
      {"present in other case", "C:\\Lib;C:\\b", "c:\\lib", "C:\\Lib;C:\\b", 0},
      {"a longer entry is no match", "C:\\abc", "C:\\ab", "C:\\abc;C:\\ab", 1},
      {"a shorter entry is no match", "C:\\ab", "C:\\abc", "C:\\ab;C:\\abc", 1},
      {"several, one known", "x", "y;X;z", "x;y;z", 1},
      {"a duplicate within the list", "", "y;Y", "y", 1},
      {"empty elements skipped", "x", ";;", "x", 0},
  };
  for (const ExtendCase& c : cases) {
    // ExtendPath changes the path in place and is not told its size, so the buffer has to be
    // SLI_PATH_SIZE long.
    char path[SLI_PATH_SIZE];
    std::strcpy(path, c.path);
    EXPECT_EQ(ExtendPath(c.elements, path), c.result) << c.what;
    EXPECT_STREQ(path, c.result_path) << c.what;
  }
}

TEST(SliExtendPath, KeepsWhatFitsWhenThePathIsFull) {
  const std::string first(8000, 'a');
  char path[SLI_PATH_SIZE];
  // 8000 + ";" + 190 = 8191 characters still fit; one more does not.
  std::strcpy(path, first.c_str());
  EXPECT_EQ(ExtendPath(std::string(190, 'b').c_str(), path), 1);
  EXPECT_EQ(std::strlen(path), 8191u);
  std::strcpy(path, first.c_str());
  EXPECT_EQ(ExtendPath(std::string(191, 'b').c_str(), path), -1);
  // The refused element leaves no trace, not even the separator that would have come before it.
  EXPECT_EQ(path, first);
  // The elements before the failing one stay.
  std::string list = std::string(10, 'd') + ";" + std::string(191, 'c');
  EXPECT_EQ(ExtendPath(list.c_str(), path), -1);
  EXPECT_EQ(path, first + ";" + std::string(10, 'd'));
}

// ---- Version base ----

TEST(SliVersionBase, CutsSuffixesAndDots) {
  struct Case {
    const char* name;
    const char* base;
  } cases[] = {
      {"C:\\q\\bin\\qsql6.2.dll", "qsql"},
      {"lib/qsql6.1.DLL", "qsql"},
      {"file!drv.x.dll", "drv_x"},
      {"a.dll", "a"},
      {".dll", "_dll"},  // four characters: ".dll" stays
      {"6.2", "6_2"},    // three characters: "6.2" stays
      {"v6.2", "v"},
      {"odbc", "odbc"},
  };
  for (const Case& c : cases) {
    char out[1024];
    EXPECT_EQ(sli_version_base(c.name, out), 0) << c.name;
    EXPECT_STREQ(out, c.base) << c.name;
  }
  std::string long_name(1024, 'n');
  char out[1024];
  // The result is the size that would be needed: 1024 characters and the terminator make 1025, one
  // more than the buffer holds.
  EXPECT_EQ(sli_version_base(long_name.c_str(), out), 1025);
}

TEST(SliMachine, NamesAndRequiredType) {
  EXPECT_STREQ(sli_machine_name(0x14C), "IMAGE_FILE_MACHINE_I386");
  EXPECT_STREQ(sli_machine_name(0x8664), "IMAGE_FILE_MACHINE_AMD64");
  EXPECT_STREQ(sli_machine_name(0), "IMAGE_FILE_MACHINE_UNKNOWN");
  // The value -1 is what al_pe_machine returns for an unreadable image, so it has to give a
  // printable name too. Zero is a defined machine type and is named apart from it.
  EXPECT_STREQ(sli_machine_name(-1), "BAD_IMAGE_FILE_MACHINE");
  EXPECT_STREQ(sli_machine_name(0x1234), "BAD_IMAGE_FILE_MACHINE");
  EXPECT_EQ(sli_required_machine(), SLI_MACHINE_I386);
}

// ---- Image machine type ----

// A minimal image: DOS header with the PE offset at 0x3C, the signature,
// the file header's machine and the optional header's magic.
std::vector<unsigned char> image(int machine, int magic, unsigned offset = 0x80) {
  // The signature takes 4 bytes, the file header 20 and the magic 2; 16 spare bytes follow. With
  // the usual offset 0x80 that makes 170 bytes.
  std::vector<unsigned char> b(offset + 4 + 20 + 2 + 16, 0);
  b[0] = 'M';
  b[1] = 'Z';
  // Numbers in the image are little-endian, so the low byte comes first. Two bytes of the offset
  // are enough for the offsets used here.
  b[0x3C] = offset & 0xFF;
  b[0x3D] = (offset >> 8) & 0xFF;
  if (offset + 26 <= b.size()) {
    std::memcpy(&b[offset], "PE\0\0", 4);
    b[offset + 4] = machine & 0xFF;
    b[offset + 5] = (machine >> 8) & 0xFF;
    // The optional header starts behind the signature and the file header, at 4 + 20 = 24 from the
    // PE offset, and the magic is its first field.
    b[offset + 24] = magic & 0xFF;
    b[offset + 25] = (magic >> 8) & 0xFF;
  }
  return b;
}

// The damaged images differ from a good one in one place, so each -1 points to one check. With the
// offset 0x20 the file is still 74 bytes long and its header complete; it is refused for the low
// offset alone.
TEST(SliImage, MachineOfWellAndBadlyFormedImages) {
  struct Case {
    const char* what;
    std::vector<unsigned char> data;
    int machine;
  };
  std::vector<Case> cases = {
      {"32-bit", image(0x14C, 0x10B), 0x14C},
      {"64-bit", image(0x8664, 0x20B), 0x8664},
      {"bad optional magic", image(0x14C, 0x107), -1},
      {"PE offset below 64", image(0x14C, 0x10B, 0x20), -1},
  };
  Case no_mz{"no MZ", image(0x14C, 0x10B), -1};
  no_mz.data[0] = 'X';
  cases.push_back(no_mz);
  Case no_pe{"no PE signature", image(0x14C, 0x10B), -1};
  // This is the second letter of the signature, since the PE offset is 0x80.
  no_pe.data[0x81] = 'X';
  cases.push_back(no_pe);
  Case outside{"PE offset outside", image(0x14C, 0x10B), -1};
  // Turns the offset 0x0080 into 0x1080, far behind the end of the 170 bytes.
  outside.data[0x3D] = 0x10;
  cases.push_back(outside);
  Case short_file{"shorter than 64 bytes", std::vector<unsigned char>(image(0x14C, 0x10B)), -1};
  short_file.data.resize(63);
  cases.push_back(short_file);
  Case cut{"header cut", image(0x14C, 0x10B), -1};
  // Ends the data 10 bytes into the header: the machine field at 0x84 is still there, but the
  // magic at 0x98 is not.
  cut.data.resize(0x80 + 10);
  cases.push_back(cut);
  for (const Case& c : cases)
    EXPECT_EQ(al_pe_machine(c.data.data(), c.data.size()), c.machine) << c.what;
}

#ifdef _WIN32
// ---- Loading under Windows ----

std::string g_trace;
void trace_sink(const char* text) { g_trace += text; }

std::string fixture(const char* folder) {
  return (logtest::exe_dir() / "sli_fixtures" / folder).string();
}

using ProbeId = int (*)();

// The fixture libraries return different numbers, which tells which copy was loaded. Without the
// function the result is -1.
int probe_id(SliHandle handle) {
  SliFunction f = sli_get_function(handle, "probe_id", nullptr, 0);
  return f ? reinterpret_cast<ProbeId>(f)() : -1;
}

// Loading depends on state of the whole process: PATH, QOR_SHLIB, the search path and the trace
// settings. The fixture starts from known values and puts PATH back at the end.
class SliLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    path_ = path ? path : "";
    g_trace.clear();
    al_set_debug_trace_sink(trace_sink);
    al_set_debug_mask(SLI_TRACE_MASK);
    sli_set_search_path(nullptr);
    logtest::unset_env("QOR_SHLIB");
  }
  void TearDown() override {
    for (SliHandle h : loaded_) FreeLibrary(static_cast<HMODULE>(h));
    al_set_debug_mask(0);
    al_set_debug_trace_sink(nullptr);
    sli_set_search_path(nullptr);
    logtest::unset_env("QOR_SHLIB");
    logtest::set_env("PATH", path_);
  }
  // Windows counts the loads of a library, so each handle noted here is freed once in TearDown. A
  // null handle is passed through without being noted, so the call can wrap a load that may fail.
  SliHandle keep(SliHandle h) {
    if (h) loaded_.push_back(h);
    return h;
  }
  std::string path_;
  std::vector<SliHandle> loaded_;
};

// The order is the extra path, then QOR_SHLIB, then PATH. In the last row the 64-bit copy comes
// first within QOR_SHLIB; it is passed over, and the search goes on to i686_2 before it reaches
// PATH.
TEST_F(SliLoad, SearchOrder) {
  struct Case {
    const char* what;
    const char* extra;  // fixture folders, ";"-separated
    const char* shlib;
    const char* path;
    int id;
  } cases[] = {
      {"QOR_SHLIB before PATH", "", "i686_1", "i686_2", 1},
      {"PATH alone", "", "", "i686_2", 2},
      {"the extra path first", "i686_2", "i686_1", "", 2},
      {"64-bit copy skipped", "", "x86_64;i686_2", "i686_1", 2},
  };
  // Turns a list of folder names into a list of full paths: "x86_64;i686_2" gives two paths with a
  // semicolon between them, and an empty list gives an empty text.
  auto folders = [](const char* list) {
    std::string out;
    for (const char* p = list; *p;) {
      const char* end = std::strchr(p, ';');
      std::string one = end ? std::string(p, end) : std::string(p);
      if (!out.empty()) out += ';';
      out += fixture(one.c_str());
      if (!end) break;
      p = end + 1;
    }
    return out;
  };
  for (const Case& c : cases) {
    sli_set_search_path(folders(c.extra).c_str());
    logtest::set_env("QOR_SHLIB", folders(c.shlib));
    logtest::set_env("PATH", folders(c.path) + ";" + path_);
    // The preset text shows that a successful load empties the error buffer.
    char error[1024] = "untouched";
    SliHandle h = keep(sli_load("sliprobe", nullptr, SLI_SEARCH_DLL, error, sizeof error));
    ASSERT_NE(h, nullptr) << c.what << ": " << error;
    EXPECT_STREQ(error, "") << c.what;
    EXPECT_EQ(probe_id(h), c.id) << c.what;
    // Frees the copy before the next row, so that each row starts without a loaded probe library.
    // The handle must then leave the list, or TearDown would free it a second time.
    FreeLibrary(static_cast<HMODULE>(h));
    loaded_.pop_back();
  }
  // The trace is not cleared between rows, so the message of the last row is searched for in the
  // text of them all.
  std::string skipped = "Skipped loading '" + fixture("x86_64") +
                        "\\sliprobe.dll', because its type (IMAGE_FILE_MACHINE_AMD64) differs "
                        "from the required type (IMAGE_FILE_MACHINE_I386)\n";
  EXPECT_NE(g_trace.find(skipped), std::string::npos) << g_trace;
}

TEST_F(SliLoad, DefaultFormSetsPathToTheSearchPath) {
  logtest::set_env("QOR_SHLIB", fixture("i686_1"));
  SliHandle h = keep(sli_load_default("sliprobe", nullptr));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(probe_id(h), 1);
  // A copy is needed, because the environment is changed below and the pointer from getenv may not
  // survive that.
  std::string path = std::getenv("PATH");
  // A search from the end that starts at position 0 can match just there, which makes it a test
  // for a prefix.
  EXPECT_EQ(path.rfind(fixture("i686_1") + ";", 0), 0u) << path;
  EXPECT_NE(g_trace.find("SearchAndLoad(sliprobe.dll), PATH replaced with: "), std::string::npos);

  sli_prepend_path("C:\\pre");
  EXPECT_EQ(std::string(std::getenv("PATH")), "C:\\pre;" + path);
  logtest::unset_env("PATH");
  sli_prepend_path("C:\\pre");
  // Without an earlier PATH no separator is left at the end.
  EXPECT_STREQ(std::getenv("PATH"), "C:\\pre");
}

TEST_F(SliLoad, MemberNameAndVariable) {
  logtest::set_env("QOR_SHLIB", fixture("i686_2"));
  // The part after "!" is a member name. It is cut off before the search, so the file looked for
  // is still sliprobe.dll.
  SliHandle h = keep(sli_load("sliprobe!part", nullptr, SLI_SEARCH_DLL, nullptr, 0));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(probe_id(h), 2);
  EXPECT_NE(g_trace.find("\tmember name 'part' specified\n"), std::string::npos) << g_trace;

  // A variable that names the library wins over the name; one with a
  // separator is taken as the file.
  logtest::set_env("SLI_TEST_LIB", fixture("i686_1") + "\\sliprobe.dll");
  // QOR_SHLIB still points to i686_2, so the number 1 can come just from the file that the
  // variable names.
  h = keep(sli_load("nosuchlib", "SLI_TEST_LIB", SLI_SEARCH_DLL, nullptr, 0));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(probe_id(h), 1);
  logtest::unset_env("SLI_TEST_LIB");
}

TEST_F(SliLoad, FailuresAndTheirTexts) {
  char error[1024];
  EXPECT_EQ(sli_load("nosuchlib", nullptr, SLI_SEARCH_DLL, error, sizeof error), nullptr);
  // The name in the message already has its ".dll". Just the start is compared, because the rest
  // is not fixed by this test.
  EXPECT_EQ(std::string(error).rfind("Load of shared library 'nosuchlib.dll' failed. ", 0), 0u)
      << error;
  EXPECT_NE(g_trace.find("SearchAndLoad(nosuchlib.dll) FAILED (return: 0)\n"), std::string::npos)
      << g_trace;

  std::string as_is = fixture("i686_1") + "\\missing.dll";
  EXPECT_EQ(sli_load(as_is.c_str(), nullptr, SLI_LOAD_AS_IS, error, sizeof error), nullptr);
  EXPECT_EQ(std::string(error).rfind("Load of shared library failed '" + as_is + "'. ", 0), 0u)
      << error;
  // No flag that applies: nothing is loaded.
  EXPECT_EQ(sli_load("sliprobe", nullptr, SLI_LOAD_AS_IS, nullptr, 0), nullptr);
  EXPECT_EQ(sli_load(nullptr, nullptr, SLI_SEARCH_DLL, nullptr, 0), nullptr);

  // A candidate of the right type that cannot be loaded gives -1.
  qortest::TempDir dir;
  // The headers name the right machine type, so the file passes the check, but there are no
  // sections or code that Windows could load.
  std::vector<unsigned char> broken = image(0x14C, 0x10B);
  logtest::write_file(dir.path() / "broken.dll", std::string(broken.begin(), broken.end()));
  sli_set_search_path(dir.path().string().c_str());
  SliHandle h = nullptr;
  // A candidate that was found but would not load gives -1, unlike a name that is found nowhere,
  // for which the trace above reports 0.
  EXPECT_EQ(SearchAndLoad("broken.dll", nullptr, &h, 0, error, sizeof error), -1);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(std::string(error).rfind(
                "Load of shared library '" + dir.path().string() + "\\broken.dll' failed. ", 0),
            0u)
      << error;
}

TEST_F(SliLoad, FunctionsSymbolsAndVersionFunction) {
  logtest::set_env("QOR_SHLIB", fixture("i686_1"));
  SliHandle h = keep(sli_load("sliprobe", nullptr, SLI_SEARCH_DLL, nullptr, 0));
  ASSERT_NE(h, nullptr);
  char error[1024];
  EXPECT_EQ(sli_get_function(h, "no_such_function", error, sizeof error), nullptr);
  EXPECT_EQ(std::string(error).rfind("Load of function symbol failed 'no_such_function'. ", 0), 0u)
      << error;
  // A null name is reported as 'NULL' in the message instead of being used as a text.
  EXPECT_EQ(sli_get_function(h, nullptr, error, sizeof error), nullptr);
  EXPECT_EQ(std::string(error).rfind("Load of function symbol failed 'NULL'. ", 0), 0u) << error;
  EXPECT_EQ(sli_get_symbol(h, "no_such_symbol", error, sizeof error), nullptr);
  EXPECT_EQ(std::string(error).rfind("Load of symbol failed 'no_such_symbol'. ", 0), 0u) << error;
  EXPECT_NE(sli_get_symbol(h, "probe_id", nullptr, 0), nullptr);

  EXPECT_EQ(sli_get_version_function("sliprobe6.2.dll"), nullptr);  // no driver library yet
  sli_set_driver_library(h);
  struct Case {
    const char* library;
    int version;
  } cases[] = {
      {"C:\\q\\bin\\sliprobe6.2.dll", 620},  // get_sliprobe_version
      {"other.dll", 1},                      // get_version
  };
  for (const Case& c : cases) {
    SliFunction f = sli_get_version_function(c.library);
    ASSERT_NE(f, nullptr) << c.library;
    EXPECT_EQ(reinterpret_cast<ProbeId>(f)(), c.version) << c.library;
  }
  // TearDown frees this library, so the loader must let go of the handle first.
  sli_set_driver_library(nullptr);
}

// The machine type is read from the file without loading it, which is why the 64-bit fixture can
// be examined by a 32-bit process as well.
TEST(SliImageFile, MachineOfTheFixtures) {
  EXPECT_EQ(get_image_machine((fixture("i686_1") + "\\sliprobe.dll").c_str()), 0x14C);
  EXPECT_EQ(get_image_machine((fixture("x86_64") + "\\sliprobe.dll").c_str()), 0x8664);
  EXPECT_EQ(get_image_machine((fixture("x86_64") + "\\missing.dll").c_str()), -1);
}
#endif

}  // namespace
