// The flat look drawn under the offscreen platform and read back pixel by pixel: combo boxes, the
// colour numbers they are drawn in, and the thin edge of buttons.

#include "shell/ComboSubclass.h"
#include "shell/ExStyle.h"
#include "shell/FlatComboLook.h"
#include "shell/OleColor.h"

#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// The expected positions below follow from these two numbers: columns run from 0 to 99 and rows
// from 0 to 20.
constexpr int Width = 100;
constexpr int Height = 21;
// Long enough to reach past the text's area.
const QStringList Days{QStringLiteral("Su"), QStringLiteral("Wednesday afternoon and evening")};

/// Colours that tell every role apart.
QPalette distinctPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Text, QColor(0x10, 0x20, 0x30));
    palette.setColor(QPalette::Base, QColor(0xF0, 0xF0, 0xD0));
    palette.setColor(QPalette::Button, QColor(0xA0, 0xB0, 0xC0));
    palette.setColor(QPalette::ButtonText, QColor(0x00, 0xAA, 0x00));
    palette.setColor(QPalette::Dark, QColor(0x40, 0x40, 0x40));
    palette.setColor(QPalette::Light, QColor(0xFE, 0xFE, 0xFE));
    // Must come after the plain Text entry: setting a role without a group sets it for all groups
    // and would overwrite this one.
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x90, 0x90, 0x90));
    return palette;
}

/// A shown window with one combo box of 100 by 21 pixels in the distinct colours.
struct ComboWindow
{
    explicit ComboWindow(bool editable = false)
    {
        // Set on the window only; the combo box inherits it as a child, which is why `role` can
        // ask the box for its colours.
        window->setPalette(distinctPalette());
        combo->setGeometry(10, 10, Width, Height);
        combo->setEditable(editable);
        combo->addItems(Days);
        window->resize(200, 50);
        window->show();
    }

    // `grab` paints the box anew at each call, so a property changed just before is already in the
    // picture. RGB32 makes every pixel opaque, as `QColor::rgb()` is, so the two can be compared
    // directly.
    QImage image() const { return combo->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    QColor role(QPalette::ColorRole colourRole) const { return combo->palette().color(colourRole); }

    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Owned by the window and declared after it, because its initialiser needs the window. A test
    // may delete the box earlier; it then leaves the window's list of children and is not deleted
    // twice.
    QComboBox* combo = new QComboBox(window.get());
};

bool is(const QImage& image, int x, int y, const QColor& colour)
{
    return image.pixel(x, y) == colour.rgb();
}

/// The places in `area` whose colour is not `colour`.
QList<QPoint> otherThan(const QImage& image, const QRect& area, const QColor& colour)
{
    QList<QPoint> found;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (!is(image, x, y, colour))
                found.append(QPoint(x, y));
    return found;
}

// The smallest rectangle around the points. It starts null, and uniting with a null rectangle
// yields the other one, so (90, 9) and (94, 11) give columns 90 to 94. An empty list leaves it
// null.
QRect boundsOf(const QList<QPoint>& points)
{
    QRect bounds;
    for (const QPoint& point : points)
        bounds |= QRect(point, QSize(1, 1));
    return bounds;
}

/// Whether every pixel on the outermost ring of the image has that colour.
bool framedIn(const QImage& image, const QColor& colour)
{
    // Differences inside the ring are allowed. For an image of 100 by 21 the inside is x 1 to 98
    // and y 1 to 19, so only points in row 0 or 20 or column 0 or 99 make the check fail.
    const QRect inside = image.rect().adjusted(1, 1, -1, -1);
    for (const QPoint& point : otherThan(image, image.rect(), colour))
        if (!inside.contains(point))
            return false;
    return true;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration and calls a `_data` slot to get
// the rows for the slot of the same name. The class has no fields, so nothing carries over from
// one test to the next.
class TestFlatLook : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void translateColor_data();
    void translateColor();
    void singleLineLook_data();
    void singleLineLook();
    void sunkenLook();
    void threeDimensionalAppearanceKeepsItsPainting();
    void subclassingTwiceOnlyChangesTheLook();
    void onlyTheFormsOwnComboBoxes();
    void stateGoesWithTheComboBox();
    void coloursAreReadAtEveryPaint_data();
    void coloursAreReadAtEveryPaint();
    void staticEdgeAroundAButtonThatKeepsItsLook();
};

void TestFlatLook::translateColor_data()
{
    QTest::addColumn<quint32>("colour");
    QTest::addColumn<QColor>("expected");

    const QPalette palette = distinctPalette();
    // Red is the lowest byte 0x33, green 0x22 and blue 0x11, the reverse of the order in which
    // QColor takes its arguments from a usual RGB number.
    QTest::newRow("RGB, red in the lowest byte") << quint32(0x00112233) << QColor(0x33, 0x22, 0x11);
    // The top byte 0x02 is dropped and 0x0000FF remains, which is pure red.
    QTest::newRow("RGB to be matched in a palette") << quint32(0x020000FF) << QColor(0xFF, 0, 0);
    QTest::newRow("window text") << OleColor::SystemWindowText << palette.color(QPalette::Text);
    QTest::newRow("window") << OleColor::SystemWindow << palette.color(QPalette::Base);
    QTest::newRow("button face") << OleColor::SystemButtonFace << palette.color(QPalette::Button);
    QTest::newRow("button text") << quint32(0x80000012) << palette.color(QPalette::ButtonText);
    QTest::newRow("grey text") << quint32(0x80000011) << palette.color(QPalette::Disabled, QPalette::Text);
    // From here on the numbers name no colour. The answer has to be a valid black, since an
    // invalid QColor would not compare equal to it.
    QTest::newRow("unassigned system colour") << quint32(0x80000019) << QColor(Qt::black);
    QTest::newRow("past the system colours") << quint32(0x8000001F) << QColor(Qt::black);
    QTest::newRow("palette entry without a palette") << quint32(0x01000003) << QColor(Qt::black);
    QTest::newRow("unknown kind") << quint32(0x40000000) << QColor(Qt::black);
}

void TestFlatLook::translateColor()
{
    QFETCH(quint32, colour);
    QFETCH(QColor, expected);
    QCOMPARE(OleColor::TranslateColor(colour, distinctPalette()), expected);
}

void TestFlatLook::singleLineLook_data()
{
    QTest::addColumn<bool>("editable");
    QTest::addColumn<QVariant>("style"); // the "Style" property; none: from the box's kind
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("withButton");
    QTest::addColumn<bool>("withText");

    QTest::newRow("drop-down list") << false << QVariant() << 1 << true << true;
    QTest::newRow("drop-down list without selection") << false << QVariant() << -1 << true << false;
    // `withText` has no effect in this row: the test returns for an editable box before it looks
    // for text.
    QTest::newRow("drop-down combo") << true << QVariant() << 1 << true << false;
    // The QComboBox is the same as in the first row; the "Style" property alone takes away its
    // button and its text.
    QTest::newRow("simple combo") << false << QVariant(1) << 1 << false << false;
}

void TestFlatLook::singleLineLook()
{
    QFETCH(bool, editable);
    QFETCH(QVariant, style);
    QFETCH(int, selected);
    QFETCH(bool, withButton);
    QFETCH(bool, withText);

    ComboWindow box(editable);
    // An invalid QVariant leaves the box without the property, so those rows test the style
    // derived from the box itself.
    box.combo->setProperty("Style", style);
    box.combo->setCurrentIndex(selected);
    // 0 asks for the look with a single line; `sunkenLook` passes -1 for the other one.
    ComboSubclass::SubclassCombos(box.window.get(), 0);
    const QImage image = box.image();
    const QColor fore = box.role(QPalette::Text);
    const QColor back = box.role(QPalette::Base);

    QVERIFY(framedIn(image, fore));
    // The strip covers x 87 to 99 over the full height, so it shares its top, right and bottom
    // lines with the frame of the box. Its inside is x 88 to 98 and y 1 to 19.
    const QRect button(Width - 13, 0, 13, Height);
    const QRect buttonInside = button.adjusted(1, 1, -1, -1);
    if (withButton) {
        QVERIFY(framedIn(image.copy(button), fore));
        // Whatever is not in the button colour counts as arrow, and each such pixel must then be
        // exactly the text colour. A blended edge would fail.
        const QList<QPoint> arrow = otherThan(image, buttonInside, box.role(QPalette::Button));
        QVERIFY(!arrow.isEmpty());
        for (const QPoint& point : arrow)
            QVERIFY(is(image, point.x(), point.y(), fore));
        const QRect bounds = boundsOf(arrow);
        // The gaps left and right must be equal. Above and below they may differ by one, because
        // an arrow of even height cannot sit exactly in the middle of 19 rows.
        QCOMPARE(bounds.left() - buttonInside.left(), buttonInside.right() - bounds.right());
        QVERIFY(qAbs((bounds.top() - buttonInside.top()) - (buttonInside.bottom() - bounds.bottom())) <= 1);
    } else {
        QVERIFY(otherThan(image, buttonInside, back).isEmpty());
    }
    if (editable)
        return; // the edit field shows the text
    // x 1 to 86 and y 1 to 19: everything between the frame and the left line of the button at x =
    // 87.
    const QList<QPoint> ink = otherThan(image, QRect(1, 1, button.left() - 1, Height - 2), back);
    QCOMPARE(!ink.isEmpty(), withText);
    if (withText) {
        // The text's area is x 4 to 83. The selected entry is longer than that, so its last ink
        // must fall in columns 80 to 83.
        QVERIFY2(boundsOf(ink).left() >= 4, "text left of x = 4");
        QVERIFY2(boundsOf(ink).right() < 84, "text past x = 84");
        QVERIFY2(boundsOf(ink).right() >= 80, "a long text is cut off only at the end of its area");
    }
}

void TestFlatLook::sunkenLook()
{
    ComboWindow box;
    box.combo->setCurrentIndex(-1);
    // Red, unlike the palette's text colour, so that the arrow check at the end can tell the two
    // apart.
    box.combo->setProperty("ForeColor", 0x000000FFu);
    ComboSubclass::SubclassCombos(box.window.get(), -1);
    const QImage image = box.image();
    const QColor shadow = box.role(QPalette::Dark);
    const QColor highlight = box.role(QPalette::Light);

    // The points lie 5 pixels away from the corners, so the test does not say which of two edges
    // owns a corner.
    QVERIFY(is(image, 5, 0, shadow) && is(image, 0, 5, shadow));
    QVERIFY(is(image, 5, Height - 1, highlight) && is(image, Width - 1, 5, highlight));
    // The button box from 2 pixels inside, raised: its edges the other way round.
    const QRect button(Width - 15, 2, 13, Height - 4);
    // The button covers x 85 to 97 and y 2 to 18, and its edges are sampled 3 pixels from its
    // corners.
    QVERIFY(is(image, button.left() + 3, button.top(), highlight));
    QVERIFY(is(image, button.left(), button.top() + 3, highlight));
    QVERIFY(is(image, button.left() + 3, button.bottom(), shadow));
    QVERIFY(is(image, button.right(), button.top() + 3, shadow));
    // x = 84, the column just before the button, must still be background: the button starts
    // exactly at 85.
    QVERIFY(is(image, button.left() - 1, Height / 2, box.role(QPalette::Base)));
    // The arrow in the window-text colour, not in the box's own text colour.
    const QList<QPoint> arrow = otherThan(image, button.adjusted(1, 1, -1, -1), box.role(QPalette::Button));
    QVERIFY(!arrow.isEmpty());
    for (const QPoint& point : arrow)
        QVERIFY(is(image, point.x(), point.y(), box.role(QPalette::Text)));
}

void TestFlatLook::threeDimensionalAppearanceKeepsItsPainting()
{
    ComboWindow standard;
    ComboWindow threeDimensional;
    threeDimensional.combo->setProperty("Appearance", 1);
    ComboSubclass::SubclassCombos(threeDimensional.window.get(), 0);

    // `standard` was never subclassed, so equality down to the pixel means the box paints as if it
    // had not been touched.
    QCOMPARE(threeDimensional.image(), standard.image());
    // The changed property must show at the next paint without another call of `SubclassCombos`.
    threeDimensional.combo->setProperty("Appearance", 0);
    QVERIFY(threeDimensional.image() != standard.image());
}

void TestFlatLook::subclassingTwiceOnlyChangesTheLook()
{
    ComboWindow twice;
    ComboSubclass::SubclassCombos(twice.window.get(), 0);
    ComboSubclass::SubclassCombos(twice.window.get(), -1);
    ComboWindow once;
    ComboSubclass::SubclassCombos(once.window.get(), -1);

    // The second call has to reuse the child object of the first. "FixedSingle" then holds 1,
    // which stands for the look asked for with -1.
    QCOMPARE(twice.combo->findChildren<ComboSubclass*>().size(), 1);
    QCOMPARE(twice.combo->property("FixedSingle").toInt(), 1);
    QCOMPARE(twice.image(), once.image());
}

void TestFlatLook::onlyTheFormsOwnComboBoxes()
{
    ComboWindow box;
    // The dialog is a child of the window in the object tree, yet a window of its own. A plain
    // search through all descendants would reach its combo box too.
    auto* dialog = new QDialog(box.window.get());
    auto* other = new QComboBox(dialog);
    ComboSubclass::SubclassCombos(box.window.get(), 0);

    QCOMPARE(box.combo->findChildren<ComboSubclass*>().size(), 1);
    QVERIFY(other->findChildren<ComboSubclass*>().isEmpty());
    QVERIFY(!other->property("FixedSingle").isValid());
}

void TestFlatLook::stateGoesWithTheComboBox()
{
    ComboWindow box;
    ComboSubclass::SubclassCombos(box.window.get(), 0);
    // The QPointer turns null when the object is destroyed, which shows that the state goes
    // together with its parent box.
    const QPointer<ComboSubclass> state = box.combo->findChild<ComboSubclass*>();
    QVERIFY(state);
    // Queues a paint that is still waiting when the box is deleted below.
    box.combo->update();

    delete box.combo;
    QVERIFY(!state);
    QCoreApplication::processEvents(); // the paint asked for finds nothing left behind
}

void TestFlatLook::coloursAreReadAtEveryPaint_data()
{
    QTest::addColumn<QVariant>("foreColor");
    QTest::addColumn<QVariant>("backColor");
    QTest::addColumn<QColor>("fore");
    QTest::addColumn<QColor>("back");

    // After the first paint the palette's text and background become these:
    const QColor text(0x12, 0x34, 0x56);
    // Both colours must stay equal to those that the test puts into the palette after the first
    // paint.
    const QColor base(0xFE, 0xDC, 0xBA);
    QTest::newRow("system colours by default") << QVariant() << QVariant() << text << base;
    QTest::newRow("system colours named")
        << QVariant(OleColor::SystemWindowText) << QVariant(OleColor::SystemWindow) << text << base;
    QTest::newRow("RGB values") << QVariant(0x000000FFu) << QVariant(0x00FF0000u) << QColor(0xFF, 0, 0)
                                << QColor(0, 0, 0xFF);
    QTest::newRow("no colour gives black")
        << QVariant(0x01000001u) << QVariant(0x800000FFu) << QColor(Qt::black) << QColor(Qt::black);
}

void TestFlatLook::coloursAreReadAtEveryPaint()
{
    QFETCH(QVariant, foreColor);
    QFETCH(QVariant, backColor);
    QFETCH(QColor, fore);
    QFETCH(QColor, back);

    ComboWindow box;
    box.combo->setCurrentIndex(-1);
    ComboSubclass::SubclassCombos(box.window.get(), 0);
    // The picture is thrown away. Colours kept from this first paint would show up as wrong ones
    // in the second.
    box.image();
    QPalette palette = box.combo->palette();
    palette.setColor(QPalette::Text, QColor(0x12, 0x34, 0x56));
    palette.setColor(QPalette::Base, QColor(0xFE, 0xDC, 0xBA));
    box.combo->setPalette(palette);
    box.combo->setProperty("ForeColor", foreColor);
    box.combo->setProperty("BackColor", backColor);

    const QImage image = box.image();
    QVERIFY(framedIn(image, fore));
    // x = 40 lies in the text's area, and with nothing selected only the background shows there.
    QVERIFY(is(image, 40, Height / 2, back));
}

void TestFlatLook::staticEdgeAroundAButtonThatKeepsItsLook()
{
    QWidget window;
    window.setPalette(distinctPalette());
    auto* edged = new QPushButton(QStringLiteral("Run script"), &window);
    // Two pixels larger each way than the plain button, which leaves room for an edge of one pixel
    // all round.
    edged->setGeometry(10, 10, 109, 25);
    auto* plain = new QPushButton(QStringLiteral("Run script"), &window);
    plain->setGeometry(10, 50, 107, 23);
    window.show();
    edged->setProperty("ExStyle", 0x200u);

    ExStyle::ApplyExStyle(edged, ExStyle::of(edged) | ExStyle::StaticEdge);

    // 0x200 was there before and must survive: 0x200 | 0x20000 = 0x20200.
    QCOMPARE(ExStyle::of(edged), 0x20200u);
    const QImage image = edged->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor shadow = window.palette().color(QPalette::Dark);
    const QColor highlight = window.palette().color(QPalette::Light);
    // The top and left lines stop one pixel short, because the top right and bottom left corners
    // belong to the highlight lines, which are checked in full.
    QVERIFY(otherThan(image, QRect(0, 0, image.width() - 1, 1), shadow).isEmpty());
    QVERIFY(otherThan(image, QRect(0, 0, 1, image.height() - 1), shadow).isEmpty());
    QVERIFY(otherThan(image, QRect(0, image.height() - 1, image.width(), 1), highlight).isEmpty());
    QVERIFY(otherThan(image, QRect(image.width() - 1, 0, 1, image.height()), highlight).isEmpty());
    // Inside the edge the button must look exactly like one of 107 by 23 without an edge. The edge
    // therefore takes its room from the button's own area, and the geometry stays as it was.
    QCOMPARE(image.copy(1, 1, 107, 23), plain->grab().toImage().convertToFormat(QImage::Format_RGB32));
    QCOMPARE(edged->geometry(), QRect(10, 10, 109, 25));
}

QTEST_MAIN(TestFlatLook)
#include "tst_FlatLook.moc"
