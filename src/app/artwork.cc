/*
 * Looks up a named picture among the embedded JPEG resources, decodes it through DecodeJpeg and
 * keeps the result in a function-local cache, so each name is read and decoded at most once per
 * process.
 */
#include "app/artwork.h"

#include <QFile>
#include <QtGlobal>
#include <map>
#include <string>

#include "app/jpeg_image.h"

namespace ririzuv {

QPixmap ArtworkPixmap(std::string_view name) {
  // The transparent comparator lets find() take the string_view directly; a std::string key is
  // made only when a new entry is stored.
  static std::map<std::string, QPixmap, std::less<>> cache;
  if (auto it = cache.find(name); it != cache.end()) return it->second;

  const QString path = QStringLiteral(":/artwork/%1.jpg")
                           .arg(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
  QPixmap pixmap;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    qWarning("artwork %s is missing", qPrintable(path));
  } else {
    const QByteArray bytes = file.readAll();
    QImage image;
    std::string error;
    if (DecodeJpeg({reinterpret_cast<const uint8_t*>(bytes.constData()),
                    static_cast<size_t>(bytes.size())},
                   &image, &error)) {
      pixmap = QPixmap::fromImage(image);
    } else {
      qWarning("artwork %s cannot be decoded: %s", qPrintable(path), error.c_str());
    }
  }
  // A failed load is cached too, as a null pixmap, so a missing or broken picture logs its warning
  // once rather than at every call.
  cache.emplace(std::string(name), pixmap);
  return pixmap;
}

}  // namespace ririzuv
