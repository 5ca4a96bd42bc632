// The controls of each page of Notebook1, placed on an empty page widget. Layout only: what the
// controls do is wired by the main window and the subsystems that own the pages.
#pragma once

#include <QWidget>

namespace ririzuv {

// Size of a page of Notebook1.
inline constexpr int kPageWidth = 480;
inline constexpr int kPageHeight = 348;

void BuildStatusPage(QWidget* page);
void BuildSchedulePage(QWidget* page);
void BuildUpgradePage(QWidget* page);
void BuildEmailPage(QWidget* page);
void BuildAboutPage(QWidget* page);
void BuildSmartPage(QWidget* page);

}  // namespace ririzuv
