/*
 * Paints a test picture back to front: wallpaper, windows that may overlap, a bottom panel, then a
 * noisy patch written straight into the pixels over whatever lies there. One seeded generator
 * supplies the random sizes, places, colours, words and noise, so its draws form a single
 * sequence. Adding, dropping or reordering a draw changes what is painted after it.
 */
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <random>

// A reproducible desktop-like picture in QImage::Format_RGB32, as the screen grabber delivers:
// a gradient wallpaper, windows with title bars, text, buttons and lists, a gradient panel and a
// noisy photo-like patch. Needs a QGuiApplication (for the fonts). Same seed, same picture.
inline QImage MakeDesktopPicture(int width, int height, uint32_t seed = 1) {
    std::mt19937 random(seed);
    auto uniform = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    QImage picture(width, height, QImage::Format_RGB32);
    QPainter painter(&picture);

    QLinearGradient wallpaper(0, 0, width, height);
    wallpaper.setColorAt(0, QColor(28, 64, 112));
    wallpaper.setColorAt(1, QColor(120, 40, 90));
    painter.fillRect(picture.rect(), wallpaper);

    // The order matters: uniform(0, 17) spans the whole list, and the buttons take entries 14 to
    // 16.
    const QString words[] = {"File",   "Edit",    "View",   "capture", "settings", "folder",
                             "window", "保存",    "設定",   "image",   "1920",     "pixels",
                             "Open…",  "Tessora", "report", "OK",      "Cancel",   "123.45"};
    QFont font(QStringLiteral("sans-serif"));
    font.setPixelSize(13);
    painter.setFont(font);

    // One window per 250000 pixels, at least two: 1920 x 1080 gives 8.
    const int windows = std::max(2, width * height / 250000);
    for (int w = 0; w < windows; ++w) {
        const int ww = uniform(width / 6, width / 2), wh = uniform(height / 6, height / 2);
        const int wx = uniform(0, std::max(0, width - ww)),
                  wy = uniform(0, std::max(0, height - wh));
        painter.fillRect(wx, wy, ww, wh, QColor(246, 246, 246));
        painter.fillRect(wx, wy, ww, 28,
                         QColor(uniform(40, 90), uniform(60, 120), uniform(120, 200)));
        painter.setPen(Qt::white);
        painter.drawText(wx + 8, wy + 19, words[uniform(0, 17)] + QStringLiteral(" - Tessora"));
        painter.setPen(QColor(90, 90, 90));
        // A one-pixel outline covers one pixel more than the size given, hence the -1.
        painter.drawRect(wx, wy, ww - 1, wh - 1);
        // lines of text, a list with alternating rows, a few buttons
        for (int y = wy + 48; y < wy + wh - 40; y += 18) {
            // Each step of 18 raises y / 18 by one, so the shading alternates; the window's
            // position decides whether the first row is shaded.
            if ((y / 18) % 2 == 0)
                painter.fillRect(wx + 1, y - 13, ww - 2, 18, QColor(232, 238, 247));
            painter.setPen(QColor(20, 20, 20));
            QString line;
            for (int k = uniform(2, 9); k > 0; --k)
                line += words[uniform(0, 17)] + QLatin1Char(' ');
            painter.drawText(wx + 10, y, line);
        }
        // Buttons run leftwards from the right edge, 90 apart, while their left edge stays inside
        // the window: a width of 200 gives offsets 110 and 20, so two buttons.
        for (int b = 0; b < 3 && wx + ww - 90 * (b + 1) > wx; ++b) {
            const QRect button(wx + ww - 90 * (b + 1), wy + wh - 34, 80, 26);
            painter.fillRect(button, QColor(225, 225, 225));
            painter.setPen(QColor(120, 120, 120));
            painter.drawRect(button.adjusted(0, 0, -1, -1));
            painter.setPen(Qt::black);
            painter.drawText(button, Qt::AlignCenter, words[uniform(14, 16)]);
        }
    }

    QLinearGradient panel(0, 0, width, 0);
    panel.setColorAt(0, QColor(250, 200, 60));
    panel.setColorAt(0.5, QColor(60, 200, 120));
    panel.setColorAt(1, QColor(60, 120, 250));
    painter.fillRect(0, height - std::max(1, height / 24), width, std::max(1, height / 24), panel);
    // Painting must be over before the rows are written directly below.
    painter.end();

    // A photo-like patch: smooth shading with sensor-like noise.
    const int pw = width / 4, ph = height / 4;
    const int px = uniform(0, width - pw), py = uniform(0, height - ph);
    std::normal_distribution<float> noise(0.0f, 6.0f);
    for (int y = py; y < py + ph; ++y) {
        auto *row = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = px; x < px + pw; ++x) {
            const float u = float(x - px) / float(std::max(1, pw)),
                        v = float(y - py) / float(std::max(1, ph));
            // Noise is drawn per channel, and the clamp is needed because qRgb keeps only the low
            // 8 bits: 258 would wrap to 2, a dark speck in a bright area.
            auto channel = [&](float base) {
                return std::clamp(int(base + noise(random)), 0, 255);
            };
            row[x] =
                qRgb(channel(200 * u + 40), channel(150 * v + 60), channel(120 * (1 - u) * v + 50));
        }
    }
    return picture;
}
