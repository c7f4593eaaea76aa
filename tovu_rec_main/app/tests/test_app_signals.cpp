// SIGTERM and SIGINT sent to the real program: it ends through its event
// loop and its normal shutdown, with the title list and the window state
// saved and its stand-by ring removed.
#include "app/tests/app_fixture.hpp"

#include <fstream>
#include <sstream>

namespace tovu::rec::app::test {
namespace {

class SignalTest : public AppFixture {};

std::string text_of(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(SignalTest, TermAndIntEndTheProgramThroughItsNormalShutdown) {
    tovu::test::EnvOverride platform("QT_QPA_PLATFORM", "offscreen");
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        config::MainConfig cfg = config::load_main_config().value();
        cfg.window_state.reset();
        ASSERT_TRUE(config::save_main_config(cfg));
        auto spawned = spawn_program(TOVU_REC_MAIN_PROGRAM, {});
        ASSERT_TRUE(spawned);
        const pid_t pid = *spawned;
        fs::path dir;
        const auto log_text = [&] { return text_of(dir / "tovu_rec_main.log"); };
        const bool up = tovu::test::poll_until(
            [&] {
                auto doc = config::load_session_config();
                if (doc) dir = doc->base_dir;
                return doc && log_text().find("Main-Fenster wird geöffnet") != std::string::npos;
            },
            60s);
        if (!up) tovu::test::end_process(pid);
        ASSERT_TRUE(up);

        ASSERT_EQ(::kill(pid, sig), 0);
        EXPECT_EQ(wait_for_exit(pid), std::optional<int>(0)) << "not ended through its shutdown";
        EXPECT_TRUE(fs::exists(dir / "tracklist.json"));
        EXPECT_TRUE(config::load_main_config()->window_state.has_value());
        EXPECT_NE(log_text().find("tovu_rec_main beendet"), std::string::npos);
        EXPECT_FALSE(open_shm(shm_name.name()));
        // The next run starts from nothing saved.
        fs::remove(dir / "tracklist.json");
        fs::remove(dir / "tovu_rec_main.log");
    }
}

}  // namespace
}  // namespace tovu::rec::app::test

int main(int argc, char** argv) {
    return tovu::rec::window::test::run_window_tests(argc, argv);
}
