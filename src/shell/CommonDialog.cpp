/*
 * Shows the file, folder, colour, font and print dialogs modally and turns each answer into a
 * plain result. File and folder dialogs go through the seam; the others are Qt dialogs built here.
 * The request members carry state between calls: they supply the starting values and take over
 * what the user confirmed. Since callers share them, one call's choice is where the next begins.
 */
#include "shell/CommonDialog.h"

#include "shell/DialogCentring.h"
#include "shell/FileDialogSeam.h"
#include "shell/QtFileDialogSeam.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFontDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

#include <cmath>

namespace {
constexpr int DefaultPointSizeTenths = 100;
const QRgb StartCustomColor = qRgb(254, 254, 254);

// Copies what open and save have in common. The starting name and the overwrite question are left
// to the callers, as the two dialogs differ there.
FileDialogSetup fileSetup(FileDialogSetup::Kind kind, const FileRequest& request, QWidget* owner,
                          bool centerOnOwner)
{
    FileDialogSetup setup;
    setup.kind = kind;
    setup.title = request.Title;
    setup.nameFilters = request.nameFilters();
    setup.selectedFilter = request.selectedFilter();
    setup.defaultSuffix = request.defaultSuffix();
    setup.owner = owner;
    setup.centerOnOwner = centerOnOwner;
    return setup;
}

// Results use -1 for true, the same convention as `Cancelled`, so compare with 0 and not with 1.
qint16 flag(bool on)
{
    return on ? -1 : 0;
}
} // namespace

CommonDialog::CommonDialog(std::unique_ptr<FileDialogSeam> seam) : m_seam(std::move(seam))
{
    if (!m_seam)
        m_seam = std::make_unique<QtFileDialogSeam>();
}

// Defined here because the header only forward-declares FileDialogSeam and QPrinter, and
// unique_ptr needs the complete types to delete them.
CommonDialog::~CommonDialog() = default;

FileRequest& CommonDialog::request()
{
    return m_request;
}

ColorRequest& CommonDialog::colorRequest()
{
    return m_colorRequest;
}

FontRequest& CommonDialog::fontRequest()
{
    return m_fontRequest;
}

QPrinter& CommonDialog::printer()
{
    // Made at first use and then kept, so that settings survive from one print dialog to the next.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>();
    return *m_printer;
}

FileDialogResult CommonDialog::ShowOpen(QWidget* Owner, bool CenterOnOwner)
{
    m_request.Flags = FileRequest::OpenFlags;
    FileDialogSetup setup = fileSetup(FileDialogSetup::Kind::Open, m_request, Owner, CenterOnOwner);
    // After a single file this is its path, after several their common `Folder`; a confirmed save
    // leaves its path here as well.
    setup.initialName = m_request.InitialFileName;

    const FileDialogResult result = FileDialogResult::fromChosenPaths(m_seam->choose(setup));
    // A cancelled open dialog leaves the name where it was.
    if (result.Cancelled == 0)
        m_request.InitialFileName = result.FileCount == 1 ? result.firstPath() : result.Folder;
    return result;
}

FileDialogResult CommonDialog::ShowSave(QWidget* Owner, bool CenterOnOwner)
{
    // Only 0 is replaced: other bits left in the shared request by an earlier call stay in force.
    if (m_request.Flags == 0)
        m_request.Flags = FileRequest::SaveDefaultFlags;
    // Cleared before the dialog runs, so unlike in ShowOpen() a cancelled save leaves the name
    // empty.
    m_request.InitialFileName.clear();
    FileDialogSetup setup = fileSetup(FileDialogSetup::Kind::Save, m_request, Owner, CenterOnOwner);
    setup.confirmOverwrite = (m_request.Flags & FileRequest::OverwritePromptFlag) != 0;

    // At most one path is kept; an empty list stays empty and still reads as cancelled.
    const FileDialogResult result = FileDialogResult::fromChosenPaths(m_seam->choose(setup).mid(0, 1));
    if (result.Cancelled == 0) {
        m_request.InitialFileName = result.firstPath();
        QDir::setCurrent(result.Folder);
    }
    return result;
}

QString CommonDialog::BrowseForFolder(const QString& Prompt)
{
    // The shared file request is neither read nor changed here.
    FileDialogSetup setup;
    setup.kind = FileDialogSetup::Kind::Folder;
    setup.title = Prompt;
    setup.owner = QApplication::activeWindow();
    const QStringList chosen = m_seam->choose(setup);
    return chosen.isEmpty() ? QString() : QDir::toNativeSeparators(chosen.first());
}

ColorResult CommonDialog::ShowColor(QWidget* Owner, bool CenterOnOwner)
{
    if (m_colorRequest.customColors.isEmpty())
        m_colorRequest.customColors = QList<QRgb>(QColorDialog::customCount(), StartCustomColor);
    // A caller may have put a list of another length into colorRequest(). With 4 colours only the
    // first 4 are set and read back, so no index leaves the list.
    const int customCount = qMin(QColorDialog::customCount(), int(m_colorRequest.customColors.size()));
    for (int i = 0; i < customCount; ++i)
        QColorDialog::setCustomColor(i, QColor::fromRgb(m_colorRequest.customColors.at(i)));

    // exec() runs an event loop in which the owner, and with it the dialog, can be destroyed.
    // QPointer then turns null, which is checked before the dialog is used again.
    QPointer<QColorDialog> dialog = new QColorDialog(QColor::fromRgb(m_colorRequest.color), Owner);
    dialog->setOption(QColorDialog::DontUseNativeDialog);
    DialogCentring::centreWhenFirstShown(dialog, Owner, CenterOnOwner);
    const int answer = dialog->exec();

    // Custom colours the user set in the dialog stay for the next one, whether confirmed or not.
    for (int i = 0; i < customCount; ++i)
        m_colorRequest.customColors[i] = QColorDialog::customColor(i).rgb();
    ColorResult result;
    if (dialog && answer == QDialog::Accepted) {
        // rgb() is opaque, so a confirmed black is 0xff000000 and differs from the 0 of a
        // cancelled dialog.
        result.Color = dialog->selectedColor().rgb();
        m_colorRequest.color = result.Color;
    } else {
        result.Cancelled = -1;
    }
    delete dialog;
    return result;
}

FontResult CommonDialog::ShowFont(QWidget* Owner, const QString& FontName, bool CenterOnOwner)
{
    if (m_fontRequest.pointSizeTenths <= 0)
        m_fontRequest.pointSizeTenths = DefaultPointSizeTenths;
    QFont start(FontName);
    // Sizes are kept in tenths of a point: 125 starts the dialog at 12.5.
    start.setPointSizeF(m_fontRequest.pointSizeTenths / 10.0);
    start.setWeight(static_cast<QFont::Weight>(m_fontRequest.weight));
    start.setItalic(m_fontRequest.italic);
    start.setUnderline(m_fontRequest.underline);
    start.setStrikeOut(m_fontRequest.strikeOut);

    QPointer<QFontDialog> dialog = new QFontDialog(start, Owner);
    dialog->setOption(QFontDialog::DontUseNativeDialog);
    DialogCentring::centreWhenFirstShown(dialog, Owner, CenterOnOwner);
    const int answer = dialog->exec();

    FontResult result;
    if (!dialog || answer != QDialog::Accepted) {
        // Returning here leaves the styles in the request as they were, so the next dialog starts
        // from the last confirmed ones.
        result.Cancelled = -1;
        delete dialog;
        return result;
    }
    const QFont chosen = dialog->selectedFont();
    delete dialog;
    // A font sized in pixels reports -1 points; the request then keeps its former size.
    if (chosen.pointSizeF() > 0)
        m_fontRequest.pointSizeTenths = static_cast<int>(std::nearbyint(chosen.pointSizeF() * 10));
    m_fontRequest.weight = chosen.weight();
    m_fontRequest.italic = chosen.italic();
    m_fontRequest.underline = chosen.underline();
    m_fontRequest.strikeOut = chosen.strikeOut();

    result.FontName = chosen.family();
    // Whole points only: 125 tenths give 12.5, which the default rounding mode takes to the even
    // 12, while the request keeps 125.
    result.FontSize = static_cast<qint16>(std::nearbyint(m_fontRequest.pointSizeTenths / 10.0));
    // Any weight above Normal counts, so Medium is reported as bold too.
    result.Bold = flag(m_fontRequest.weight > QFont::Normal);
    result.Italic = flag(m_fontRequest.italic);
    result.Underline = flag(m_fontRequest.underline);
    result.StrikeOut = flag(m_fontRequest.strikeOut);
    // Qt's font dialog offers no colour: the one of the request is handed back.
    result.Color = m_fontRequest.color;
    return result;
}

qint32 CommonDialog::ShowPrinter(QWidget* Owner, bool CenterOnOwner)
{
    QPointer<QPrintDialog> dialog = new QPrintDialog(&printer(), Owner);
    DialogCentring::centreWhenFirstShown(dialog, Owner, CenterOnOwner);
    const int answer = dialog->exec();
    // Must be worked out before the delete, which sets the QPointer to null and would make every
    // answer look cancelled.
    const bool confirmed = dialog && answer == QDialog::Accepted;
    delete dialog;
    return confirmed ? 1 : 0;
}
