#pragma once

#include <QByteArray>
#include <QColor>
#include <QPoint>

/// A form below a blue banner, as sites head their pages: a picture of it must show the banner where
/// the page has it, and the page's white beside it.
namespace BannerPage {

inline const QByteArray page = R"(<!doctype html><body style="margin:0;background:#fff">
<div style="width:400px;height:120px;background:#1060d0"></div>
<form action="/sent" method="post"><input name="name"></form></body>)";

inline const QColor banner = QColor(0x10, 0x60, 0xd0);
/// A point inside the banner, and one beside it, in the page's own pixels.
constexpr QPoint inBanner{200, 60};
constexpr QPoint besideBanner{600, 60};

} // namespace BannerPage
