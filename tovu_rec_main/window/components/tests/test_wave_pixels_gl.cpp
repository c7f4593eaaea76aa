// Pixel checks of the wave views drawn through the hardware scene-graph path
// (OpenGL on an Xvfb display of its own; Mesa draws it in software).
#define WAVE_PIXELS_ON_GL
#include "qt_test_support/xvfb_display.hpp"
#include "wave_pixel_cases.hpp"

int main(int argc, char** argv) {
    const tovu::test::ui::XvfbDisplay display(argc, argv);
    return tovu::rec::components::test::run_component_tests(argc, argv);
}
