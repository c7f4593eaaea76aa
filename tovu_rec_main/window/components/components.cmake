# The markup of the main window's regions (record panel, marker menus and rows, wave views and their overlays, panels). Included by
# tovu_rec_main/window/CMakeLists.txt; every path is relative to that folder.
# The files join the window's QML module (URI TovuRecMain); the C++ items they
# draw with are in view_kit/components/ (module TovuRecMain.Controls).

set(TOVU_REC_COMPONENT_QML
  components/RecordPanel.qml
  components/CollapsibleSection.qml
  components/MarkerMenuPopup.qml
  components/MarkerEditor.qml
  components/MarkerActionPanel.qml
  components/HealthBanner.qml
  components/TitleRowMp3Indicator.qml
  components/WaveViewB.qml
  components/WaveLaneC1.qml
  components/TitleStrip.qml)

set(TOVU_REC_COMPONENT_SOURCES)

set(TOVU_REC_COMPONENT_RESOURCES)

# Extra Qt modules the components link.
set(TOVU_REC_COMPONENT_QT)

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
