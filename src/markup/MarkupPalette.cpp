/*
 * Fixes a light palette. The Active and Inactive groups get the same white base, black text and
 * grey 3-D shades. The Disabled group gets a face-coloured background and grey text. No highlight
 * role is ever set, so the selection colours keep coming from elsewhere.
 */
#include "markup/MarkupPalette.h"

#include <QPalette>
#include <QWidget>

void SetDesignedColors(QPalette& palette)
{
    const QColor black(0, 0, 0);
    const QColor face(240, 240, 240);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base, QColor(255, 255, 255));
        palette.setColor(group, QPalette::AlternateBase, QColor(246, 246, 246));
        palette.setColor(group, QPalette::Text, black);
        palette.setColor(group, QPalette::WindowText, black);
        palette.setColor(group, QPalette::ButtonText, black);
        palette.setColor(group, QPalette::Window, face);
        palette.setColor(group, QPalette::Button, face);
        palette.setColor(group, QPalette::Light, QColor(255, 255, 255));
        palette.setColor(group, QPalette::Midlight, QColor(227, 227, 227));
        palette.setColor(group, QPalette::Mid, QColor(160, 160, 160));
        palette.setColor(group, QPalette::Dark, QColor(160, 160, 160));
        palette.setColor(group, QPalette::Shadow, QColor(105, 105, 105));
        palette.setColor(group, QPalette::ToolTipBase, QColor(255, 255, 225));
        palette.setColor(group, QPalette::ToolTipText, black);
        palette.setColor(group, QPalette::Link, QColor(0, 0, 255));
    }
    // In the Disabled group only the three backgrounds and three text roles are set; its other
    // roles are left as they are.
    palette.setColor(QPalette::Disabled, QPalette::Base, face);
    palette.setColor(QPalette::Disabled, QPalette::Window, face);
    palette.setColor(QPalette::Disabled, QPalette::Button, face);
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, QColor(109, 109, 109));
}

void KeepDesignedColors(QWidget& widget)
{
    // A fresh palette resolves no role, so only the roles set here override the desktop's.
    QPalette palette;
    // With the mask cleared the palette resolves nothing, so each setColor marks just its own role
    // as set, and the widget takes every other role from its parent or the application.
    palette.setResolveMask(0);
    SetDesignedColors(palette);
    widget.setPalette(palette);
}
