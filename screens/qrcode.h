#pragma once

#include <QImage>
#include <QString>

// A QR code of `text` (an address), black on white with a quiet zone, each
// module `scale` pixels; a null image when it cannot be encoded.
QImage qrCodeImage(const QString &text, int scale = 6);
