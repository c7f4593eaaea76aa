/*
 * Checks how session markers become the marker file beside an exported title.
 * collect_export_markers picks the markers of a frame range and turns their positions into
 * title-relative ones, sidecar_text renders that list in one format, and export_markers does both
 * and writes the result under sidecar_path. The tests follow this path: positions first, then
 * exact text and golden files, then reading back with jq, xmllint and Python. Those tools have to
 * be installed for the read-back tests to pass.
 */
#include <gtest/gtest.h>

#include "export/marker_sidecar.hpp"
#include "test_support/test_env.hpp"

using namespace tovu::rec::title_export;
using tovu::settings::Marker;
using tovu::settings::MarkerExportFormat;
using tovu::settings::MarkerType;
using tovu::settings::TrackEntry;
using tovu::test::data_file;
using tovu::test::read_file;
using tovu::test::run_tool;
using tovu::test::TempDir;
namespace fs = std::filesystem;

namespace {

// Leaves the comment field unset, so an unlabelled custom marker here has neither label nor
// comment. Positions are absolute session frames.
Marker marker(MarkerType type, std::uint64_t pos, std::optional<std::uint64_t> end = {},
              std::optional<std::string> label = {}) {
    static std::uint64_t id = 1;
    Marker m;
    m.id = id++;
    m.marker_type = type;
    m.position_samples = pos;
    m.end_position_samples = end;
    m.label = std::move(label);
    return m;
}

// Only the range matters for marker files; number, parts and rate keep their defaults.
TrackEntry title(std::uint64_t a, std::uint64_t b) {
    TrackEntry t;
    t.start_sample = a;
    t.end_sample = b;
    return t;
}

// Keeps the order of the collected list, so comparing the result checks sorting as well as values.
std::vector<std::pair<std::string, std::uint64_t>> labels_at(const std::vector<ExportMarker>& entries) {
    std::vector<std::pair<std::string, std::uint64_t>> out;
    for (const auto& e : entries) out.emplace_back(e.label, e.position);
    return out;
}

using Entries = std::vector<std::pair<std::string, std::uint64_t>>;

}  // namespace

TEST(MarkerSidecar, EntriesAndTheirPositions) {
    // In the range used below, 48000 to 480000, this marker sits at 96000 - 48000 = 48000 as long
    // as nothing before it is skipped.
    const Marker applaus = marker(MarkerType::Custom, 96000, {}, "Applaus");
    // With skip on, frames left out before a marker are subtracted. The silence removes 12000, so
    // Applaus moves from 48000 to 36000. With the pause from 66000 to 84000 added, the union is
    // 60000 to 84000, so 24000 go and Applaus lands on 24000. The pause itself starts 6000 frames
    // into the silence: 18000 - 6000 = 12000, the same spot as the silence.
    struct Case {
        const char* name;
        std::vector<Marker> markers;
        bool skip;
        // Listed by position, not in input order: the first case passes Applaus before the silence
        // and expects it after. A point marker exactly on the range end is kept, while a silence
        // reaching one frame past it is dropped whole. The fallback label "Pos. 96000" shows the
        // absolute position, although the entry's own position is relative.
        Entries expected;
    } cases[] = {
        {"custom, skip off",
         {applaus, marker(MarkerType::Silence, 60000, 72000)},
         false,
         {{"Silent", 12000}, {"Applaus", 48000}}},
        {"silence shifts the custom marker",
         {marker(MarkerType::Silence, 60000, 72000), applaus},
         true,
         {{"Silent", 12000}, {"Applaus", 36000}}},
        {"overlapping silence and pause leave frames out once",
         {marker(MarkerType::Silence, 60000, 72000), marker(MarkerType::PauseStart, 66000),
          marker(MarkerType::PauseEnd, 84000), applaus},
         true,
         {{"Silent", 12000}, {"Pause", 12000}, {"Applaus", 24000}}},
        {"surplus PauseStart is dropped",
         {marker(MarkerType::PauseStart, 100000), marker(MarkerType::PauseEnd, 200000),
          marker(MarkerType::PauseStart, 300000)},
         false,
         {{"Pause", 52000}}},
        {"marker at the end is listed, silence past it is not",
         {marker(MarkerType::Custom, 480000, {}, "Ende"), marker(MarkerType::Silence, 400000, 480001)},
         false,
         {{"Ende", 432000}}},
        {"no label and no comment", {marker(MarkerType::Custom, 96000)}, false, {{"Pos. 96000", 48000}}},
        {"empty label stays empty", {marker(MarkerType::Custom, 96000, {}, "")}, false, {{"", 48000}}},
        {"other kinds give nothing",
         {marker(MarkerType::Start, 50000), marker(MarkerType::End, 60000), marker(MarkerType::Block, 70000),
          marker(MarkerType::Custom, 10, {}, "davor")},
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(labels_at(collect_export_markers(48000, 480000, c.markers, 48000, c.skip)), c.expected);
    }
    EXPECT_TRUE(collect_export_markers(500, 500, std::vector<Marker>{applaus}, 48000, false).empty());
}

TEST(MarkerSidecar, SecondsFollowTheRate) {
    const std::vector<Marker> m{marker(MarkerType::Custom, 96000, {}, "x")};
    // The marker lies 48000 frames into the title, which is one second at rate 48000.
    EXPECT_DOUBLE_EQ(collect_export_markers(48000, 480000, m, 48000, false).at(0).seconds, 1.0);
    // A rate of 0 is treated as 1 rather than divided by, so the seconds equal the frame count.
    EXPECT_DOUBLE_EQ(collect_export_markers(48000, 480000, m, 0, false).at(0).seconds, 48000.0);  // rate 0
    const std::string txt =
        sidecar_text(collect_export_markers(48000, 480000, m, 0, false), 0, MarkerExportFormat::Audacity);
    // Start and end columns are equal because the entry is a point, and both have six decimals.
    EXPECT_EQ(txt, "48000.000000\t48000.000000\tx\n");
}

// Golden files, byte for byte, written through export_markers beside a title file.
TEST(MarkerSidecar, GoldenFiles) {
    // Holds nothing but the marker files, which lets the test end with a check for an empty
    // folder.
    TempDir dir;
    // Only the path is used; the WAV itself is never created.
    const fs::path wav = dir.path() / "05 Titel.wav";
    // With skip on, the silence is left out, so Applaus is written at frame 36000, or 0.75
    // seconds, instead of 48000.
    const std::vector<Marker> shift{marker(MarkerType::Silence, 60000, 72000),
                                    marker(MarkerType::Custom, 96000, {}, "Applaus")};
    // Covers the shift in all four formats, a pause starting at 120000 / 48000 = 2.5 seconds,
    // empty lists and special characters. In the escape cases the literal is split after \x01,
    // because a hex escape would otherwise take the following b as another digit.
    struct Case {
        const char* golden;
        std::vector<Marker> markers;
        TrackEntry range;
        std::uint32_t rate;
        bool skip;
        MarkerExportFormat format;
    } cases[] = {
        {"skip_shift.txt", shift, title(48000, 480000), 48000, true, MarkerExportFormat::Audacity},
        {"skip_shift.json", shift, title(48000, 480000), 48000, true, MarkerExportFormat::Json},
        {"skip_shift.xml", shift, title(48000, 480000), 48000, true, MarkerExportFormat::Xml},
        {"skip_shift.mrk", shift, title(48000, 480000), 48000, true, MarkerExportFormat::WaveLab},
        {"custom_96000.json",
         {marker(MarkerType::Custom, 96000, {}, "Applaus")},
         title(48000, 480000),
         48000,
         false,
         MarkerExportFormat::Json},
        {"pause_2_5.json",
         {marker(MarkerType::PauseStart, 120000), marker(MarkerType::PauseEnd, 130000)},
         title(0, 480000),
         48000,
         false,
         MarkerExportFormat::Json},
        {"empty.json", {}, title(0, 1000), 44100, false, MarkerExportFormat::Json},
        {"empty.xml", {}, title(0, 1000), 44100, false, MarkerExportFormat::Xml},
        {"empty.mrk", {}, title(0, 1000), 44100, false, MarkerExportFormat::WaveLab},
        {"escapes.xml",
         {marker(MarkerType::Custom, 48000, {}, "R&B <live> \"x\" 'y'"), marker(MarkerType::Custom, 96000, {},
                                                                                "Zeile1\nZeile2\ta\x01"
                                                                                "b")},
         title(0, 480000),
         48000,
         false,
         MarkerExportFormat::Xml},
        {"escapes.txt",
         {marker(MarkerType::Custom, 48000, {}, "R&B <live> \"x\" 'y'"), marker(MarkerType::Custom, 96000, {},
                                                                                "Zeile1\nZeile2\ta\x01"
                                                                                "b")},
         title(0, 480000),
         48000,
         false,
         MarkerExportFormat::Audacity},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        // Stops the test when writing fails, since the comparison below would then have no file to
        // read.
        ASSERT_TRUE(export_markers(wav, c.range, c.markers, c.rate, c.format, c.skip));
        const fs::path written = sidecar_path(wav, c.format);
        EXPECT_EQ(written.parent_path(), dir.path());
        EXPECT_EQ(read_file(written), read_file(data_file(c.golden)));
        // Several cases share one extension and so one path. Removing the file keeps a case from
        // being compared with its predecessor's output.
        fs::remove(written);
    }
    // None writes nothing.
    ASSERT_TRUE(export_markers(wav, title(0, 480000), shift, 48000, MarkerExportFormat::None, false));
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(MarkerSidecar, WaveLabBlocksAndNewlineLabels) {
    // The range starts at 0 and skip is off, so positions pass through unchanged and only the
    // labels differ.
    const std::vector<Marker> m{marker(MarkerType::Custom, 100, {}, "a"), marker(MarkerType::Custom, 200, {}, "b\r\nc"),
                                marker(MarkerType::Custom, 300, {}, "d\te")};
    const std::string text =
        sidecar_text(collect_export_markers(0, 1000, m, 48000, false), 48000, MarkerExportFormat::WaveLab);
    // The first block has no number, the next are Marker1 and Marker2, and the Id rises by one
    // with each. Every line ends in CRLF. A line break inside a label would break this line-based
    // form, so CR and LF each become a blank, giving two in "b  c", while the tab stays.
    EXPECT_EQ(text,
              "Markers\r\n{\r\n"
              "\tMarker\r\n\t{\r\n\t\tName8=a\r\n\t\tPos=100\r\n\t\tType=0\r\n\t\tId=83519489909400000\r\n\t}\r\n"
              "\tMarker1\r\n\t{\r\n\t\tName8=b  c\r\n\t\tPos=200\r\n\t\tType=0\r\n\t\tId=83519489909400001\r\n\t}\r\n"
              "\tMarker2\r\n\t{\r\n\t\tName8=d\te\r\n\t\tPos=300\r\n\t\tType=0\r\n\t\tId=83519489909400002\r\n\t}\r\n"
              "}\r\n");
    const std::string json =
        sidecar_text(collect_export_markers(0, 1000, m, 48000, false), 48000, MarkerExportFormat::Json);
    // JSON can escape line breaks, so the same label is kept unchanged there.
    EXPECT_NE(json.find("\"label\": \"b\\r\\nc\""), std::string::npos);
}

// Tabs and line breaks in a label come back from the XML sidecar as they
// were (the JSON sidecar keeps them as well).
TEST(MarkerSidecar, XmlKeepsTabsAndLineBreaksInLabels) {
    TempDir dir;
    const fs::path wav = dir.path() / "08 Lied.wav";
    // Mixes a tab, a CRLF and a bare LF. An XML parser turns such characters into blanks when they
    // stand literally in an attribute, so they survive only if written as character references.
    const std::string label = "Strophe\t1\r\nRefrain\nEnde";
    const std::vector<Marker> m{marker(MarkerType::Custom, 96000, {}, label)};
    ASSERT_TRUE(export_markers(wav, title(0, 480000), m, 48000, MarkerExportFormat::Xml, false));
    const fs::path xml = dir.path() / "08 Lied.xml";
    const auto xpath = run_tool({"xmllint", "--xpath", "string(/markers/marker/@label)", xml.string()});
    EXPECT_EQ(xpath.status, 0);
    // The final line break is added by xmllint and is not part of the label.
    EXPECT_EQ(xpath.out, label + "\n");
    // Through a round trip of xmllint's own, still the same.
    const auto again =
        run_tool({"sh", "-c", "xmllint \"$0\" | xmllint --xpath 'string(/markers/marker/@label)' -", xml.string()});
    EXPECT_EQ(again.out, label + "\n");
}

// Every format read back by an independent reader.
TEST(MarkerSidecar, ReadBackByOtherTools) {
    TempDir dir;
    const fs::path wav = dir.path() / "07 Lied.wav";
    // With skip on, the silence removes 12000 frames before the later markers. The expected
    // positions are 60000 - 48000 = 12000, 96000 - 48000 - 12000 = 36000 and 200000 - 48000 -
    // 12000 = 140000; all three position checks below rest on them.
    const std::vector<Marker> m{marker(MarkerType::Silence, 60000, 72000),
                                marker(MarkerType::Custom, 96000, {}, "R&B <live>\x02 \"Größe\""),
                                marker(MarkerType::PauseStart, 200000), marker(MarkerType::PauseEnd, 250000)};
    const TrackEntry range = title(48000, 480000);
    // Each format has its own extension, so the four files lie side by side under one stem.
    for (auto f :
         {MarkerExportFormat::Audacity, MarkerExportFormat::Json, MarkerExportFormat::Xml, MarkerExportFormat::WaveLab})
        ASSERT_TRUE(export_markers(wav, range, m, 48000, f, true));

    // Audacity: three tab-separated columns per line.
    const auto py_txt =
        run_tool({"python3", "-c",
                  "import sys\n"
                  "rows=[l.split('\\t') for l in open(sys.argv[1],encoding='utf-8').read().split('\\n') if l]\n"
                  "assert all(len(r)==3 for r in rows), rows\n"
                  "print('|'.join(r[2] for r in rows))",
                  (dir.path() / "07 Lied.txt").string()});
    EXPECT_EQ(py_txt.status, 0);
    // The control character \x02 stays in the text form, because it disturbs neither the columns
    // nor the lines.
    EXPECT_EQ(py_txt.out, "Silent|R&B <live>\x02 \"Größe\"|Pause\n");

    // Prints the sample rate first, then one line per marker in file order.
    const auto jq = run_tool({"jq", "-r", ".sample_rate, (.markers[] | \"\\(.label)=\\(.position_samples)\")",
                              (dir.path() / "07 Lied.json").string()});
    EXPECT_EQ(jq.status, 0);
    EXPECT_EQ(jq.out, "48000\nSilent=12000\nR&B <live>\x02 \"Größe\"=36000\nPause=140000\n");

    const fs::path xml = dir.path() / "07 Lied.xml";
    // Checks that the document is well-formed before any attribute is looked at.
    EXPECT_EQ(run_tool({"xmllint", "--noout", xml.string()}).status, 0);
    const auto py_xml = run_tool({"python3", "-c",
                                  "import sys, xml.etree.ElementTree as ET\n"
                                  "r=ET.parse(sys.argv[1]).getroot()\n"
                                  "print(r.get('sampleRate'))\n"
                                  "for m in r: print(m.get('positionSamples'), m.get('type'), m.get('label'))",
                                  xml.string()});
    EXPECT_EQ(py_xml.status, 0);
    // XML 1.0 does not allow \x02, not even as a reference, so it is written as a blank. Together
    // with the blank already in the label that makes two before the quoted word.
    EXPECT_EQ(py_xml.out, "48000\n12000 silent Silent\n36000 custom R&B <live>  \"Größe\"\n140000 pause Pause\n");

    // Reads bytes because Python's text mode would turn CRLF into LF and hide a wrong line ending.
    // The assert removes each CRLF and demands that no bare LF remains. The pattern then requires
    // the complete block layout, so a block with a missing or reordered field would not be
    // printed.
    const auto py_mrk = run_tool({"python3", "-c",
                                  "import sys,re\n"
                                  "t=open(sys.argv[1],'rb').read().decode()\n"
                                  "assert t.endswith('\\r\\n') and '\\n' not in t.replace('\\r\\n','')\n"
                                  "for b in "
                                  "re.findall(r'\\t(Marker\\d*)\\r\\n\\t\\{\\r\\n\\t\\tName8=(.*?)\\r\\n\\t\\tPos=(\\d+"
                                  ")\\r\\n\\t\\tType=0\\r\\n\\t\\tId=(\\d+)\\r\\n\\t\\}',t):\n"
                                  "  print(*b, sep='|')",
                                  (dir.path() / "07 Lied.mrk").string()});
    EXPECT_EQ(py_mrk.status, 0);
    EXPECT_EQ(py_mrk.out,
              "Marker|Silent|12000|83519489909400000\nMarker1|R&B <live>\x02 \"Größe\"|36000|83519489909400001\n"
              "Marker2|Pause|140000|83519489909400002\n");
}
