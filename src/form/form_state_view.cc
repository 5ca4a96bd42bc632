/*
 * Writers create a control's entry on first use, readers fall back to one shared default control,
 * and both note each unknown name once in strict mode.
 */
#include "form/form_state_view.h"

#include <algorithm>

#include "form/control_names.h"

namespace ririzuv {

void FormStateView::Check(std::string_view c) const {
  if (!strict || IsKnownControl(c)) return;
  if (std::find(unknown_names.begin(), unknown_names.end(), c) == unknown_names.end()) {
    unknown_names.emplace_back(c);
  }
}

FormStateView::Control& FormStateView::At(std::string_view c) {
  Check(c);
  return controls[std::string(c)];
}

const FormStateView::Control& FormStateView::Get(std::string_view c) const {
  Check(c);
  static const Control kDefault;
  // The map's std::less<> lets find compare the view directly, without building a string.
  auto it = controls.find(c);
  return it == controls.end() ? kDefault : it->second;
}

}  // namespace ririzuv
