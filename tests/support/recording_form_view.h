// Tests look at the window's state through the same headless FormView the console monitor uses,
// in strict mode: a control name the window does not define fails the test that used it.
#pragma once

#include <gtest/gtest.h>

#include "form/form_state_view.h"

namespace ririzuv::testing {

class RecordingFormView : public FormStateView {
 public:
  RecordingFormView() { strict = true; }
  ~RecordingFormView() override {
    for (const std::string& name : unknown_names) {
      ADD_FAILURE() << "control \"" << name << "\" is not a control of the window";
    }
  }
};

}  // namespace ririzuv::testing
