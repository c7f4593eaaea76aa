#include "markers/marker_models.hpp"

#include "markers/marker_text.hpp"

namespace tovu::rec {

MarkerListModels build_marker_models(const MarkerSnapshot& snapshot) {
    MarkerListModels models;
    const auto& markers = snapshot.markers();
    const std::uint32_t rate = snapshot.sample_rate;
    models.times.reserve(markers.size());
    models.labels.reserve(markers.size());
    models.type_names.reserve(markers.size());
    models.types.reserve(markers.size());
    models.ids.reserve(markers.size());

    for (const Marker& m : markers) {
        std::string time = marker_time_text(m.position_samples, rate);
        std::string label = marker_label_text(m);
        const std::int32_t id = window_marker_id(m.id);
        if (m.marker_type == MarkerType::Start || m.marker_type == MarkerType::End) {
            std::string choice = label.empty() ? time : time + " – " + label;
            if (m.marker_type == MarkerType::Start) {
                models.start_choices.push_back(std::move(choice));
                models.start_choice_ids.push_back(id);
            } else {
                models.end_choices.push_back(std::move(choice));
                models.end_choice_ids.push_back(id);
            }
        }
        if (m.marker_type == MarkerType::Undetermined && !models.panel_shown) {
            models.panel_shown = true;
            models.undetermined_id = id;
            models.undetermined_time_text = time;
        }
        if (m.marker_type == MarkerType::Silence && m.end_position_samples)
            time += " – " + marker_time_text(*m.end_position_samples, rate);
        models.times.push_back(std::move(time));
        models.labels.push_back(std::move(label));
        models.type_names.emplace_back(marker_type_display_name(m.marker_type));
        models.types.push_back(static_cast<std::int32_t>(m.marker_type));
        models.ids.push_back(id);
    }
    return models;
}

}  // namespace tovu::rec
