#include "Application.h"

#include "Controls.h"

#include <QApplication>
#include <QIcon>
#include <QList>
#include <QPalette>
#include <QToolTip>

#include <utility>

namespace shell {

namespace {

// The classic light colours the screens were designed on. The layouts fix most backgrounds
// (white, light grey, light yellow), so a dark desktop theme would leave light text on them.
QPalette classicPalette()
{
    const QList<std::pair<QPalette::ColorRole, QColor>> colours = {
        {QPalette::Window, white},
        {QPalette::WindowText, black},
        {QPalette::Base, white},
        {QPalette::AlternateBase, QColor(0xf7, 0xf7, 0xf7)},
        {QPalette::Text, black},
        {QPalette::PlaceholderText, QColor(0x6d, 0x6d, 0x6d)},
        {QPalette::Button, QColor(0xef, 0xef, 0xef)},
        {QPalette::ButtonText, black},
        {QPalette::BrightText, white},
        {QPalette::Light, white},
        {QPalette::Midlight, QColor(0xca, 0xca, 0xca)},
        {QPalette::Mid, QColor(0xb8, 0xb8, 0xb8)},
        {QPalette::Dark, QColor(0x9f, 0x9f, 0x9f)},
        {QPalette::Shadow, QColor(0x76, 0x76, 0x76)},
        {QPalette::Highlight, QColor(0x30, 0x8c, 0xc6)},
        {QPalette::HighlightedText, white},
        {QPalette::Link, QColor(0x00, 0x00, 0xff)},
        {QPalette::LinkVisited, QColor(0xff, 0x00, 0xff)},
        {QPalette::ToolTipBase, QColor(0xff, 0xff, 0xdc)},
        {QPalette::ToolTipText, black},
    };
    QPalette palette;
    for (const auto &[role, colour] : colours)
        palette.setColor(role, colour);
    // Disabled text stays readable on the reader's light yellow hint (about 5 : 1).
    const QColor disabledText(0x6d, 0x6d, 0x6d);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x91, 0x91, 0x91));
    return palette;
}

} // namespace

void prepareApplication(QApplication &app)
{
    app.setQuitOnLastWindowClosed(false);
    app.setApplicationName(QStringLiteral("Lumidary"));
    app.setWindowIcon(QIcon(QStringLiteral(":/resources/lumidary.png")));
    installFontSubstitutes();
    const QPalette palette = classicPalette();
    QApplication::setPalette(palette);
    QToolTip::setPalette(palette);
}

} // namespace shell
