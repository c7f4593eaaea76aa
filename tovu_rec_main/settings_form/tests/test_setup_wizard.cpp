// The first-start wizard's logic: tables, free space, finish and cancel.
#include "settings_form/setup_wizard.hpp"

#include <gtest/gtest.h>

#include "session_model/session_model.hpp"
#include "settings_form/settings_form.hpp"
#include "test_support/test_env.hpp"
#include "tovu/core/json_io.hpp"

namespace tovu::rec::settings_form {
namespace {

namespace fs = std::filesystem;
using test::TempHome;

TEST(WizardTables, ChannelsFormatsStepsAndFreeSpace) {
    struct ChannelCase {
        const char* text;
        std::vector<std::uint16_t> want;
    };
    // Split at commas, with blanks around an entry dropped and one leading plus accepted. An entry
    // that is no whole number from 0 to 65535 is left out without spoiling the rest: from " 2, x,3
    // ,, +4 ,70000" the x, the empty entry and 70000 go, leaving 2, 3, 4. Order and duplicates
    // stay, and "1x" is dropped whole, not read as 1.
    for (const auto& c : {ChannelCase{" 2, x,3 ,, +4 ,70000", {2, 3, 4}}, ChannelCase{"", {}}, ChannelCase{"abc", {}},
                          ChannelCase{"-1", {}}, ChannelCase{"+", {}}, ChannelCase{"1,1,0", {1, 1, 0}},
                          ChannelCase{"65535,65536", {65535}}, ChannelCase{"++1,1x, 7 ", {7}}})
        EXPECT_EQ(parse_channel_list(c.text), c.want) << '"' << c.text << '"';

    for (const char* t : {"wav64", "Wav64", "WAV64"})
        EXPECT_EQ(wizard_output_format(t), settings::VerazedOutputFormat::Wav64) << t;
    // No trimming here: a leading blank is enough to miss the match and fall back to Raw.
    for (const char* t : {"Wave64", " wav64", "RAW", ""})
        EXPECT_EQ(wizard_output_format(t), settings::VerazedOutputFormat::Raw) << t;

    // Steps run from 0 to 2 and are held at both ends: next on 2 stays 2, back on 0 stays 0.
    EXPECT_EQ(wizard_next_step(0), 1);
    EXPECT_EQ(wizard_next_step(wizard_next_step(0)), 2);
    EXPECT_EQ(wizard_next_step(2), 2);
    EXPECT_EQ(wizard_back_step(0), 0);
    EXPECT_EQ(wizard_back_step(2), 1);

    // Units are decimal. 999'999'999 bytes round up to 1000 MB and exactly 10^9 still counts as
    // MB, while 1'500'000'000 is shown in GB with one decimal.
    EXPECT_EQ(free_space_text(1'000'000'000), "1000 MB frei");
    EXPECT_EQ(free_space_text(999'999'999), "1000 MB frei");
    EXPECT_EQ(free_space_text(1'500'000'000), "1.5 GB frei");
    EXPECT_EQ(free_space_text(0), "0 MB frei");
}

// Free space is that of the recordings folder's file system (here /proc,
// which has none), not of the working folder.
TEST(WizardFreeSpace, MeasuredOnTheTargetFolderOrItsNearestParent) {
    // The folder does not exist, so the search goes up to /proc, a Linux file system that reports
    // no free blocks.
    EXPECT_EQ(wizard_free_space_text("/proc/nicht/da"), "0 MB frei");
    {
        // With HOME at /proc the tilde path becomes /proc/Aufnahmen, so the zero shows that ~ was
        // expanded before measuring.
        test::EnvOverride home("HOME", "/proc");
        EXPECT_EQ(wizard_free_space_text("~/Aufnahmen"), "0 MB frei");
    }
    test::TempDir dir;
    // The counter-check on a real folder: a function that answered zero for every path would pass
    // the lines above.
    const auto text = wizard_free_space_text(dir.path().string());
    ASSERT_TRUE(text);
    EXPECT_NE(*text, "0 MB frei");
    EXPECT_FALSE(wizard_free_space_text(""));
}

class WizardFiles : public ::testing::Test {
protected:
    fs::path file(const char* name) const { return home.work_dir() / name; }
    // Maps each file name to its content, so one comparison finds added, removed and changed
    // files. A missing work folder counts as empty, since directory_iterator would throw on it.
    std::map<std::string, std::string> bytes() const {
        std::map<std::string, std::string> out;
        if (!fs::exists(home.work_dir())) return out;
        for (const auto& e : fs::directory_iterator(home.work_dir()))
            out[e.path().filename().string()] = test::read_file(e.path());
        return out;
    }
    // main_config.json's owner in the program, as the wizard finds it.
    MainConfigWriter model_writer() {
        // The model stays in the fixture because a test has to flush it after finish, before it
        // reads main_config.json.
        model = SessionModel::open({session.path() / "marker", session.path() / "tracklist.json", {48000, 2}});
        return session_main_config_writer(model);
    }
    // The file's JSON object without the given keys.
    Json without(const char* name, std::initializer_list<const char*> keys) const {
        auto doc = Json::parse(test::read_file(file(name)));
        for (const char* k : keys) doc.erase(k);
        return doc;
    }
    // Members are destroyed in reverse order, so the fixture lets go of the model before it lets
    // go of the two folders.
    TempHome home;
    test::TempDir session;
    std::shared_ptr<SessionModel> model;
};

TEST_F(WizardFiles, FillShowsTheStoredValuesAndCreatesNothing) {
    auto values = load_wizard_values();
    EXPECT_EQ(values, WizardValues{});
    EXPECT_TRUE(bytes().empty());  // an empty HOME stays empty

    auto vc = settings::default_verazed_config();
    vc.active_channels = {4, 5, 7};
    vc.output_format = settings::VerazedOutputFormat::Wav64;
    vc.mono = true;
    ASSERT_TRUE(settings::save_verazed_config(vc));
    auto vta = settings::default_verazed_to_all();
    // A byte that is not valid UTF-8, as a Linux path may hold. The window's text gets U+FFFD in
    // its place, the bytes EF BF BD expected below.
    vta.export_dir = "/mnt/\xff";
    // Differs from vta, which tells the two sources apart: wizard_values uses the structs it is
    // given, while load_wizard_values at the end reads this file and returns /mnt/x.
    test::write_file(file("verazed_to_all.json"),
                     "{\"target_dir\": \"~/Aufnahmen\", \"export_dir\": \"/mnt/x\", \"shm_audio_size\": 1}");
    WizardValues window;
    window.device = "vom Fenster";
    values = wizard_values(vc, vta, window);
    EXPECT_EQ(values.target_dir, "~/Aufnahmen");
    EXPECT_EQ(values.export_dir, "/mnt/\xEF\xBF\xBD");
    EXPECT_EQ(values.channels_text, "4,5,7");
    EXPECT_EQ(values.output_format, "Wav64");
    EXPECT_TRUE(values.mono);
    EXPECT_EQ(values.device, "vom Fenster");  // nothing stored: the window's value stays
    vc.source_device_id = "hw:2";
    EXPECT_EQ(wizard_values(vc, vta, window).device, "hw:2");
    EXPECT_EQ(load_wizard_values().export_dir, "/mnt/x");
}

TEST_F(WizardFiles, FinishWritesExactlyTheListedFields) {
    auto vc = settings::default_verazed_config();
    // Recognisable values in fields the wizard does not own; a finish that started from defaults
    // instead of the stored file would lose them.
    vc.block_live_scan = true;
    vc.shm_audio_size = 77;
    vc.start_threshold_db = -33.0f;
    vc.window_state = settings::RecWindowState{1, 2, 3, 4, 0.5f, false};
    ASSERT_TRUE(settings::save_verazed_config(vc));
    auto vta = settings::default_verazed_to_all();
    vta.shm_audio_size = 42;
    ASSERT_TRUE(settings::save_verazed_to_all(vta));
    auto mc = settings::default_main_config();
    mc.username = "Küster";
    mc.block_live_scan = false;
    ASSERT_TRUE(settings::save_main_config(mc));
    // Snapshots with the wizard's own keys taken out. Whatever is left must be equal after finish,
    // including keys this test does not set.
    const Json vc_rest =
        without("verazed_config.json", {"source_device_id", "active_channels", "output_format", "mono"});
    const Json vta_rest = without("verazed_to_all.json", {"target_dir", "export_dir"});
    const Json mc_rest = without("main_config.json", {"setup_done"});

    WizardValues v;
    v.target_dir = "~/Neu";
    v.export_dir = "/export/hier";
    // No valid channel in the text, so finish stores the pair 0, 1 instead of an empty list.
    v.channels_text = "x";
    v.output_format = "wav64";
    v.mono = true;
    v.device = "";
    EXPECT_TRUE(finish_setup_wizard(v, model_writer()));
    model->flush();

    EXPECT_EQ(without("verazed_config.json", {"source_device_id", "active_channels", "output_format", "mono"}),
              vc_rest);
    EXPECT_EQ(without("verazed_to_all.json", {"target_dir", "export_dir"}), vta_rest);
    EXPECT_EQ(without("main_config.json", {"setup_done"}), mc_rest);
    const auto saved = settings::load_verazed_config();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->active_channels, (std::vector<std::uint16_t>{0, 1}));
    EXPECT_EQ(saved->output_format, settings::VerazedOutputFormat::Wav64);
    EXPECT_TRUE(saved->mono);
    EXPECT_EQ(saved->source_device_id, "");
    EXPECT_EQ(settings::load_verazed_to_all()->target_dir, "~/Neu");
    EXPECT_TRUE(settings::load_main_config()->setup_done);
}

TEST_F(WizardFiles, CancelLeavesTheFilesAsTheyWere) {
    // Stepping through and closing without finish: nothing but the fill ran.
    ASSERT_TRUE(settings::save_verazed_config(settings::default_verazed_config()));
    ASSERT_TRUE(settings::save_main_config(settings::default_main_config()));
    // Taken after the saves, so a write by either call below would show as a difference.
    const auto before = bytes();
    (void)load_wizard_values();
    (void)wizard_free_space_text("~/Aufnahmen");
    EXPECT_EQ(bytes(), before);
}

// A file that cannot be read is not replaced; the others are still written.
TEST_F(WizardFiles, UnreadableFileIsLeftAlone) {
    // A link that points at itself.
    fs::create_directories(file("verazed_to_all.json").parent_path());
    fs::remove(file("verazed_to_all.json"));
    // Opening such a link fails with too many levels of symbolic links, so the file counts as
    // unreadable and not as missing.
    fs::create_symlink("verazed_to_all.json", file("verazed_to_all.json"));
    test::LogCapture log;
    EXPECT_FALSE(finish_setup_wizard(WizardValues{}, model_writer()));
    model->flush();
    // Looks at the link itself without following it. Had a save put a regular file in its place,
    // read_symlink would throw.
    EXPECT_EQ(fs::read_symlink(file("verazed_to_all.json")), "verazed_to_all.json");
    EXPECT_TRUE(settings::load_main_config()->setup_done);
    EXPECT_TRUE(log.contains(log::Level::Error, std::string(kWizardLogTarget), "VerazedToAll konnte nicht"));
}

}  // namespace
}  // namespace tovu::rec::settings_form
