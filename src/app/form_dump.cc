/*
 * Builds one line per name from KnownControls, in that order, asking the FormView for the
 * control's visibility and text. WriteFormDump saves that string through QSaveFile and returns
 * true only when both the open and the commit succeed.
 */
#include "app/form_dump.h"

#include <QFile>
#include <QSaveFile>

#include "form/control_names.h"

namespace ririzuv {

std::string FormDump(const FormView& view) {
  std::string out;
  for (std::string_view name : KnownControls()) {
    std::string text = view.Text(name);
    std::string escaped;
    // Only newlines are escaped, so a tab inside a control's text adds an extra field to its line.
    for (char c : text) escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
    out += std::string(name) + "\t" + (view.IsVisible(name) ? "visible" : "hidden") + "\t" +
           escaped + "\n";
  }
  return out;
}

bool WriteFormDump(const FormView& view, const std::string& path) {
  QSaveFile file(QString::fromLocal8Bit(path.c_str()));
  if (!file.open(QIODevice::WriteOnly)) return false;
  const std::string dump = FormDump(view);
  file.write(dump.data(), static_cast<qint64>(dump.size()));
  return file.commit();
}

}  // namespace ririzuv
