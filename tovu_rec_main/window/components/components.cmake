# The record panel of the main window's record bar, and the tests of the
# regions' components (the C++ items in view_kit/components/, module
# TovuRecMain.Controls, and the features' markup drawn with them). Included by
# tovu_rec_main/window/CMakeLists.txt; every path is relative to that folder.

set(TOVU_REC_COMPONENT_QML
  components/RecordPanel.qml)

# Test programs (register with tovu_add_tests, LIBS the window library).
set(TOVU_REC_COMPONENT_TESTS
  components/tests/test_meters.cpp
  components/tests/test_record_panel.cpp
  components/tests/test_number_field.cpp
  components/tests/test_marker_menus.cpp
  components/tests/test_wave_pixels.cpp
  components/tests/test_marker_hit_areas.cpp
  components/tests/test_mp3_export_set.cpp
  components/tests/test_panels.cpp)
# Those that draw on an X display through the system's OpenGL driver.
set(TOVU_REC_COMPONENT_DISPLAY_TESTS
  components/tests/test_wave_pixels_gl.cpp
  components/tests/test_wave_screens.cpp)
