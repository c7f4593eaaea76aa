// Pixel checks of the wave views drawn by the software renderer (offscreen).
#include "wave_pixel_cases.hpp"

int main(int argc, char** argv) {
    return tovu::rec::components::test::run_component_tests(argc, argv);
}
