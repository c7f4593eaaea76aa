# Components of the main window's regions (record panel, marker menus and rows, wave views and their overlays, panels). Included by
# tovu_rec_main/window/CMakeLists.txt; every path is relative to that folder.
# The files join the window's one QML module (URI TovuRecMain).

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

set(TOVU_REC_COMPONENT_SOURCES
  components/install.hpp components/install.cpp
  components/marker_icons.hpp components/marker_icons.cpp
  components/list_input.hpp components/list_input.cpp
  components/scene_nodes.hpp components/scene_nodes.cpp
  components/scene_batches.hpp components/scene_batches.cpp
  components/scene_painter.hpp components/scene_painter.cpp
  components/wave_geometry.hpp components/wave_geometry.cpp
  components/title_strip_rows.hpp components/title_strip_rows.cpp
  components/row_icon.hpp components/row_icon.cpp
  components/row_box.hpp components/row_box.cpp
  components/wave_lane.hpp components/wave_lane.cpp
  components/ruler_markers.hpp components/ruler_markers.cpp
  components/marker_hit_areas.hpp components/marker_hit_areas.cpp
  components/mp3_export_set.hpp)

set(TOVU_REC_COMPONENT_RESOURCES)

# Extra Qt modules the components link (the SVG renderer of the icons).
set(TOVU_REC_COMPONENT_QT Svg)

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

# The generated QML type registration includes the component headers by file
# name.
include_directories(${CMAKE_CURRENT_LIST_DIR})
