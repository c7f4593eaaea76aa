/*
 * Builds and shows the main window through the shared fixture and checks nothing but its title.
 */
#include "window_fixture.hpp"

namespace tovu::rec::window::test {
namespace {

TEST_F(WindowFixture, BuildsAndShowsTheTitle) {
    EXPECT_EQ(qw()->title(), QStringLiteral("tovuRecorder – Main"));
}

}  // namespace
}  // namespace tovu::rec::window::test

int main(int argc, char** argv) {
    return tovu::rec::window::test::run_window_tests(argc, argv);
}
