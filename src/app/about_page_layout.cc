// Page 4: the product label and version.
#include "app/form_widgets.h"
#include "app/page_layouts.h"

namespace ririzuv {

// Builds the about page: a logo image and four labels spanning the page width, all centred, with
// the product label at 18 point and the version label at 11 point.
void BuildAboutPage(QWidget* page) {
  using namespace form;
  Image(page, "Image4_Logo", "logo", false, "", {180, 16});
  Label(page, "Label61", {0, 100, kPageWidth, 20}, Qt::AlignCenter);
  Label(page, "Label62", {0, 300, kPageWidth, 20}, Qt::AlignCenter);
  QLabel* product = Label(page, "Label63", {0, 130, kPageWidth, 36}, Qt::AlignCenter);
  SetPointSize(product, 18, true);
  QLabel* version = Label(page, "Label65", {0, 172, kPageWidth, 24}, Qt::AlignCenter);
  SetPointSize(version, 11);
}

}  // namespace ririzuv
