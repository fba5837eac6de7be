// Parsing a 20 MB document into nodes and writing it back, against Expat
// alone parsing the same text with empty handlers. Prints both time ratios
// at the end; the goal is that the node layer costs at most twice Expat's
// bare parse.
#include <benchmark/benchmark.h>
#include <expat.h>

#include <string>
#include <vector>

#include "bench_ratio.h"
#include "xmlio.h"
#include "xmlobj.h"

namespace {

// Generates XML text in memory and times pairs of benchmarks on it: one side hands it to Expat
// with empty handlers, the other to the node layer with a fresh context per iteration. The large
// document is built on the first call of document() and shared by three benchmarks, while the
// attribute documents are built for each run. main runs them under one reporter and then looks the
// results up by benchmark name, so renaming a benchmark means changing the strings there.
const std::string& document() {
  static const std::string text = [] {
    std::string s = "<?xml version=\"1.0\"?>\n<catalog>\n";
    unsigned seed = 77;
    // Unsigned overflow wraps, so the fixed seed yields the same document on every run; the comma
    // returns the upper 16 bits, an id from 0 to 65535.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
    // The length is checked between entries, so the text ends a little past 20,971,520 bytes with
    // its last entry whole.
    while (s.size() < (20u << 20)) {
      unsigned id = next();
      s += "  <entry id=\"" + std::to_string(id) + "\" kind=\"k" + std::to_string(id % 7) + "\">\n";
      s += "    <name>Entry number " + std::to_string(id) + "</name>\n";
      // The entity and the line break make Expat deliver this text in several pieces.
      s += "    <text>A line of text &amp; some more words for entry " + std::to_string(id % 1000) +
           "\nand a second line</text>\n";
      s += "    <price currency=\"EUR\">" + std::to_string(id % 10000) + ".50</price>\n";
      s += "  </entry>\n";
    }
    s += "</catalog>\n";
    return s;
  }();
  return text;
}

void XMLCALL no_start(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL no_end(void*, const XML_Char*) {}
void XMLCALL no_text(void*, const XML_Char*, int) {}

void BM_ExpatAlone(benchmark::State& state) {
  const std::string& doc = document();
  for (auto _ : state) {
    // A parser that has taken its final buffer cannot simply go on with another document, so each
    // iteration makes its own, and its set-up is timed.
    XML_Parser p = XML_ParserCreate(nullptr);
    XML_SetElementHandler(p, no_start, no_end);
    XML_SetCharacterDataHandler(p, no_text);
    if (XML_Parse(p, doc.data(), static_cast<int>(doc.size()), XML_TRUE) != XML_STATUS_OK)
      state.SkipWithError("expat failed");
    XML_ParserFree(p);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_ExpatAlone)->Unit(benchmark::kMillisecond);

void BM_ParseIntoNodes(benchmark::State& state) {
  const std::string& doc = document();
  char error[XML_PARSE_ERROR_MAX];
  for (auto _ : state) {
    XmlContext* c = CreateContext();
    XmlNode* n = xmlParseBufferConv(doc.data(), static_cast<int>(doc.size()), error, c, nullptr);
    if (!n) state.SkipWithError(error);
    state.PauseTiming();  // releasing the document is not part of the parse
    // SkipWithError does not leave the loop body, so the context is freed after a failed parse as
    // well.
    DeleteContext(c);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_ParseIntoNodes)->Unit(benchmark::kMillisecond);

void BM_ParseAndWrite(benchmark::State& state) {
  const std::string& doc = document();
  // Allocated before the loop, so the timing covers the writing but not this buffer.
  std::vector<char> out(doc.size() * 2);
  char error[XML_PARSE_ERROR_MAX];
  for (auto _ : state) {
    XmlContext* c = CreateContext();
    XmlNode* n = xmlParseBufferConv(doc.data(), static_cast<int>(doc.size()), error, c, nullptr);
    XmlSink sink{out.data(), static_cast<long>(out.size()), nullptr};
    // The test for a null tree comes first and keeps the writer from being called on it.
    if (!n || xmlWriteTo(n, nullptr, sink, 1, nullptr) < 0) state.SkipWithError("failed");
    state.PauseTiming();
    DeleteContext(c);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_ParseAndWrite)->Unit(benchmark::kMillisecond);

// One element with N attributes (40,000 make a document of about 430 KB):
// the node layer's time grows linearly with N, shown by the times for
// 10,000, 20,000 and 40,000, the fitted order, and the ratio to Expat alone
// on the same document (which itself grows a little faster than N).
std::string many_attributes(int count) {
  std::string doc = "<e";
  // XML forbids repeated attribute names, so the index makes them distinct: a count of 3 gives a0,
  // a1 and a2.
  for (int i = 0; i < count; ++i) doc += " a" + std::to_string(i) + "=\"v\"";
  return doc + "/>";
}

void BM_ManyAttributesExpatAlone(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string doc = many_attributes(count);
  for (auto _ : state) {
    XML_Parser p = XML_ParserCreate(nullptr);
    // No text handler is set, since the document has no character data.
    XML_SetElementHandler(p, no_start, no_end);
    if (XML_Parse(p, doc.data(), static_cast<int>(doc.size()), XML_TRUE) != XML_STATUS_OK)
      state.SkipWithError("expat failed");
    XML_ParserFree(p);
  }
  state.SetComplexityN(count);
}
BENCHMARK(BM_ManyAttributesExpatAlone)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_ManyAttributes(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string doc = many_attributes(count);
  char error[XML_PARSE_ERROR_MAX];
  for (auto _ : state) {
    XmlContext* c = CreateContext();
    XmlNode* n = xmlParseBufferConv(doc.data(), static_cast<int>(doc.size()), error, c, nullptr);
    if (!n) state.SkipWithError(error);
    state.PauseTiming();
    DeleteContext(c);
    state.ResumeTiming();
  }
  // The count recorded here is the N to which the linear fit relates the times.
  state.SetComplexityN(count);
}
BENCHMARK(BM_ManyAttributes)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  qortest::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print("parse into nodes / expat alone", "BM_ParseIntoNodes", "BM_ExpatAlone");
  reporter.print("parse and write back / expat alone", "BM_ParseAndWrite", "BM_ExpatAlone");
  // The library appends the argument to the benchmark's name, so the run with 10,000 attributes is
  // found as BM_ManyAttributes/10000.
  for (const char* n : {"10000", "20000", "40000"})
    reporter.print(std::string("one element with ") + n + " attributes / expat alone",
                   std::string("BM_ManyAttributes/") + n,
                   std::string("BM_ManyAttributesExpatAlone/") + n);
  benchmark::Shutdown();
  return 0;
}
