// Every text of the main, help and about windows fits the space its control gives it, in the
// control's own font; the font is the form face, whose own glyphs cover every text; the rule
// selectors' list rows are 13 px high and still show their items whole. Runs at device pixel
// ratio 1 and again at 2 (see CMakeLists.txt).
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRawFont>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "core/board.h"
#include "platform/controls/fittinglabel.h"
#include "platform/controls/ruleselector.h"
#include "platform/style/formstyle.h"
#include "tests/widget_helpers.h"

namespace hexlife {
namespace {

using test::ProgramWindows;

// QLineEdit draws its text this far in from its left edge (a fixed margin inside Qt).
constexpr int LineEditTextMargin = 2;

enum class Window { Main, Help, About };
enum class Kind { Label, Button, GroupBox, Selector, MenuBar, Menu };

struct ControlRow {
    Window window;
    const char* name;
    Kind kind;
};

// One text of a control and the width the control gives it.
struct Fit {
    QString text;
    int advance;
    int space;
};

QString WithoutMnemonic(QString text) { return text.remove(QLatin1Char('&')); }

int Advance(const QFont& font, const QString& text) {
    return QFontMetrics(font).horizontalAdvance(WithoutMnemonic(text));
}

// The pixels of a text drawn into `place` with the given alignment, painted on an image that
// is larger than the place on every side, so that nothing is clipped: how many of them lie
// outside the place. Drawn at the screen's device pixel ratio, as the control draws it.
int InkOutside(const QFont& font, QRect place, int alignment, const QString& text) {
    const qreal ratio = qApp->devicePixelRatio();
    const int pad = 24;
    QImage image(QSize(place.width() + 2 * pad, place.height() + 2 * pad) * ratio,
                 QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    const QRect inside(pad, pad, place.width(), place.height());
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(inside, alignment, text);
    }
    const QRect kept(QPoint(qRound(inside.left() * ratio), qRound(inside.top() * ratio)),
                     inside.size() * ratio);
    int outside = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!kept.contains(x, y) && qGray(image.pixel(x, y)) < 250) ++outside;
        }
    }
    return outside;
}

std::vector<ControlRow> ControlsWithText() {
    // clang-format off
    std::vector<ControlRow> rows = {
        {Window::Main,  "RulesGroup",        Kind::GroupBox},
        {Window::Main,  "StartButton",  Kind::Button},
        {Window::Main,  "StepButton",   Kind::Button},
        {Window::Main,  "ClearButton",  Kind::Button},
        {Window::Main,  "RandomButton", Kind::Button},
        {Window::Main,  "DelayLabel",    Kind::Label},
        {Window::Main,  "GenerationLabel",         Kind::Label},
        {Window::Main,  "MenuBar",     Kind::MenuBar},
        {Window::Main,  "FileMenu",         Kind::Menu},
        {Window::Main,  "EditMenu",         Kind::Menu},
        {Window::Main,  "HelpMenu",      Kind::Menu},
        {Window::Help,  "OkButton",       Kind::Button},
        {Window::About, "OkButton",       Kind::Button},
    };
    // clang-format on
    static const char* const main[] = {"RuleCountLabel0", "RuleCountLabel1", "RuleCountLabel2",
                                       "RuleCountLabel3", "RuleCountLabel4", "RuleCountLabel5",
                                       "RuleCountLabel6", "RuleSelector0",   "RuleSelector1",
                                       "RuleSelector2",   "RuleSelector3",   "RuleSelector4",
                                       "RuleSelector5",   "RuleSelector6"};
    for (const char* name : main) {
        rows.push_back(
            {Window::Main, name,
             std::string_view(name).starts_with("RuleSelector") ? Kind::Selector : Kind::Label});
    }
    static const char* const help[] = {
        "Title",        "RulesLine",      "ButtonsHeading",  "StartName",    "StartLine",
        "StepName",     "StepLine",       "ClearName",       "ClearLine",    "RandomName",
        "RandomLine",   "DelayLine",      "FilesLine",       "CellsHeading", "DeadCellLine",
        "LiveCellLine", "LeftButtonLine", "RightButtonLine", "KeyboardLine", "UndoLine"};
    for (const char* name : help) rows.push_back({Window::Help, name, Kind::Label});
    static const char* const about[] = {"Title",        "AuthorHeading", "Author", "Licence",
                                        "EmailHeading", "Email",         "Year"};
    for (const char* name : about) rows.push_back({Window::About, name, Kind::Label});
    return rows;
}

QRect SelectorPart(QComboBox* box, QStyle::SubControl part) {
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = true;
    option.frame = box->hasFrame();
    return box->style()->subControlRect(QStyle::CC_ComboBox, &option, part, box);
}

QRect EditField(QComboBox* box) { return SelectorPart(box, QStyle::SC_ComboBoxEditField); }

QRect ButtonContents(QPushButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
}

QRect GroupBoxTitle(QGroupBox* box) {
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    option.textAlignment = box->alignment();
    option.lineWidth = 1;
    return box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel,
                                        box);
}

// The texts of one control, each with its advance in the control's font and the width the
// control gives it; the control's font is also returned.
std::vector<Fit> FitsOf(QObject* control, Kind kind, QFont* font) {
    std::vector<Fit> fits;
    switch (kind) {
        case Kind::Label: {
            auto* label = qobject_cast<QLabel*>(control);
            *font = label->font();
            fits.push_back(
                {label->text(), Advance(*font, label->text()), label->contentsRect().width()});
            // Nothing of it is drawn outside the label, up or down either.
            EXPECT_EQ(InkOutside(*font, label->contentsRect(), label->alignment(), label->text()),
                      0)
                << label->text().toStdString();
            break;
        }
        case Kind::Button: {
            auto* button = qobject_cast<QPushButton*>(control);
            *font = button->font();
            const QRect contents = ButtonContents(button);
            fits.push_back({button->text(), Advance(*font, button->text()), contents.width()});
            EXPECT_EQ(
                InkOutside(*font, contents, Qt::AlignCenter | Qt::TextShowMnemonic, button->text()),
                0);
            break;
        }
        case Kind::GroupBox: {
            auto* box = qobject_cast<QGroupBox*>(control);
            *font = box->font();
            const QRect title = GroupBoxTitle(box);
            EXPECT_TRUE(box->rect().contains(title)) << "the title lies inside the box";
            fits.push_back({box->title(), Advance(*font, box->title()), title.width()});
            break;
        }
        case Kind::Selector: {
            auto* box = qobject_cast<QComboBox*>(control);
            *font = box->lineEdit()->font();
            const QRect field = EditField(box);
            EXPECT_EQ(box->lineEdit()->geometry(), field) << "the text part fills the edit field";
            // The arrow gives the text what it does not need, and the field reaches the arrow.
            const QRect arrow = SelectorPart(box, QStyle::SC_ComboBoxArrow);
            EXPECT_LE(arrow.width(), RuleSelector::ArrowButtonWidth);
            EXPECT_EQ(field.right() + 1, arrow.left());
            for (int k = 0; k < box->count(); ++k) {
                fits.push_back({box->itemText(k), Advance(*font, box->itemText(k)),
                                field.width() - LineEditTextMargin});
            }
            break;
        }
        case Kind::MenuBar: {
            auto* bar = qobject_cast<QMenuBar*>(control);
            *font = bar->font();
            for (QAction* action : bar->actions()) {
                const QRect item = bar->actionGeometry(action);
                EXPECT_TRUE(bar->rect().contains(item)) << action->text().toStdString();
                fits.push_back({action->text(), Advance(*font, action->text()), item.width()});
            }
            break;
        }
        case Kind::Menu: {
            auto* menu = qobject_cast<QMenu*>(control);
            *font = menu->font();
            for (QAction* action : menu->actions()) {
                if (action->isSeparator()) continue;
                const QString shortcut = action->shortcut().toString(QKeySequence::NativeText);
                const int gap = shortcut.isEmpty() ? 0 : QFontMetrics(*font).averageCharWidth();
                fits.push_back({action->text(),
                                Advance(*font, action->text()) + gap + Advance(*font, shortcut),
                                menu->actionGeometry(action).width()});
            }
            break;
        }
    }
    return fits;
}

QWidget* WindowOf(ProgramWindows& windows, Window window) {
    switch (window) {
        case Window::Main:
            return windows.form1.get();
        case Window::Help:
            return windows.form2.get();
        case Window::About:
            return windows.form3.get();
    }
    return nullptr;
}

class TextFit : public ::testing::Test {
  protected:
    void SetUp() override {
        for (QWidget* window : {WindowOf(windows, Window::Main), WindowOf(windows, Window::Help),
                                WindowOf(windows, Window::About)}) {
            window->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        }
    }

    ProgramWindows windows;
};

TEST_F(TextFit, EveryTextFitsItsControlInTheControlsFont) {
    const char* const windowNames[] = {"MainWindow", "HelpWindow", "AboutWindow"};
    for (const ControlRow& row : ControlsWithText()) {
        const std::string where =
            std::string(windowNames[static_cast<int>(row.window)]) + "." + row.name;
        SCOPED_TRACE(where);
        QObject* control =
            WindowOf(windows, row.window)->findChild<QObject*>(QString::fromLatin1(row.name));
        ASSERT_NE(control, nullptr);
        // A control that runs past its window's edge is cut there, whatever its own width.
        QWidget* window = WindowOf(windows, row.window);
        if (auto* widget = qobject_cast<QWidget*>(control);
            widget != nullptr && !widget->isWindow()) {
            const QRect inWindow(widget->mapTo(window, QPoint(0, 0)), widget->size());
            EXPECT_TRUE(window->rect().contains(inWindow))
                << "reaches " << inWindow.right() << ", " << inWindow.bottom() << " of "
                << window->width() << " x " << window->height();
        }
        QFont font;
        const std::vector<Fit> fits = FitsOf(control, row.kind, &font);
        ASSERT_FALSE(fits.empty());
        EXPECT_EQ(QFontInfo(font).family().toStdString(), FormFontFamily);
        for (const Fit& fit : fits) {
            EXPECT_LE(fit.advance, fit.space) << '"' << fit.text.toStdString() << "\" in "
                                              << QFontInfo(font).family().toStdString() << " "
                                              << QFontInfo(font).pixelSize() << " px";
        }
    }
}

// The generation label sizes to its text: it starts at its laid-out 62 x 13 and widens as the
// number grows, at the same height.
TEST_F(TextFit, GenerationLabelWidensWithItsNumber) {
    MainWindow& form = *windows.form1;
    EXPECT_EQ(form.generationLabel->geometry(), QRect(624, 520, 62, 13));
    Generation = 99999999998;
    Cells[20][10] = 1;  // a lone cell dies: the step changes the board and shows no box
    form.stepButton->click();
    ASSERT_EQ(form.generationLabel->text(), "Поколение: 99999999999");
    EXPECT_EQ(form.generationLabel->pos(), QPoint(624, 520));
    EXPECT_EQ(form.generationLabel->height(), 13);
    EXPECT_GE(form.generationLabel->width(),
              Advance(form.generationLabel->font(), form.generationLabel->text()));
    EXPECT_EQ(InkOutside(form.generationLabel->font(), form.generationLabel->rect(),
                         form.generationLabel->alignment(), form.generationLabel->text()),
              0);
    const int wide = form.generationLabel->width();
    form.clearButton->click();
    ASSERT_EQ(form.generationLabel->text(), "Поколение: 0");
    EXPECT_LT(form.generationLabel->width(), wide) << "and narrows again";
    EXPECT_EQ(form.generationLabel->width(),
              std::max(62, form.generationLabel->sizeHint().width()));
    EXPECT_EQ(form.generationLabel->height(), 13);
}

// The fit remembers the last width while only digits change: after any sequence of texts and
// fonts the label is as wide as its own size hint says (or the least width), never the width of
// an earlier text.
TEST_F(TextFit, FittedLabelFollowsItsSizeHintThroughEveryChangeOfText) {
    QWidget parent;
    auto* label = new FittingLabel(QStringLiteral("Поколение: "), &parent);
    label->setGeometry(10, 10, 62, 13);
    QFont plain = FormFont(11);
    QFont bold = FormFont(11, true);
    label->setFont(plain);
    struct Step {
        const char* text;
        bool bold;
    };
    const Step steps[] = {
        {"Поколение: 0", false},
        {"Поколение: 7", false},
        {"Поколение: 10", false},
        {"Поколение: 11", false},
        {"Поколение: 99999999999", false},
        {"Поколение: 10000000000", false},
        {"Поколение: 10000000000", true},
        {"Поколение: 1", true},
        {"Поколение: 1", false},
        {"Поколение: ", false},
        {"Generation 1111", false},
        {"Generation 8888", false},
        {"1:1", false},
        {"W1W", false},
        {"W9W", false},
        {"0 шт", false},
        {"7 шт", false},
        {"Поколение: 4", false},
    };
    for (const Step& step : steps) {
        label->setFont(step.bold ? bold : plain);
        label->setText(QString::fromUtf8(step.text));
        label->FitWidth(62);
        EXPECT_EQ(label->width(), std::max(62, label->sizeHint().width())) << step.text;
        EXPECT_EQ(label->height(), 13) << step.text;
    }
    // A second label with the same text shape is fitted by its own hint.
    auto* other = new FittingLabel(QStringLiteral("Поколение: 4"), &parent);
    other->setGeometry(10, 30, 20, 13);
    other->setFont(bold);
    other->FitWidth(20);
    EXPECT_EQ(other->width(), std::max(20, other->sizeHint().width()));
}

// A text drawn with glyphs that the font's own face lacks would come from some other face.
TEST_F(TextFit, TheFormFaceItselfHasAGlyphForEveryCharacter) {
    ASSERT_TRUE(QFontDatabase::hasFamily(QString::fromLatin1(FormFontFamily)))
        << FormFontFamily << " is not installed (scripts/setup installs fonts-paratype)";
    for (const ControlRow& row : ControlsWithText()) {
        SCOPED_TRACE(row.name);
        QObject* control =
            WindowOf(windows, row.window)->findChild<QObject*>(QString::fromLatin1(row.name));
        ASSERT_NE(control, nullptr);
        QFont font;
        for (const Fit& fit : FitsOf(control, row.kind, &font)) {
            const QRawFont face = QRawFont::fromFont(font);
            ASSERT_TRUE(face.isValid());
            EXPECT_EQ(face.familyName().toStdString(), FormFontFamily);
            for (const uint ucs4 : WithoutMnemonic(fit.text).toUcs4()) {
                EXPECT_TRUE(face.supportsCharacter(ucs4))
                    << "U+" << std::hex << ucs4 << " of \"" << fit.text.toStdString() << '"';
            }
        }
    }
}

// ---- The rule selectors' list ----

// The darkness of each item's row as drawn in an open list, against the row's background.
std::vector<long> ItemInk(QComboBox* box) {
    box->showPopup();
    QAbstractItemView* view = box->view();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }, 2000));
    // No item highlighted: the rows differ only in their text.
    view->selectionModel()->clearSelection();
    view->setCurrentIndex(QModelIndex());
    QApplication::processEvents();
    const QImage image = view->viewport()->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    std::vector<long> ink;
    for (int k = 0; k < box->count(); ++k) {
        const QRect row = view->visualRect(box->model()->index(k, 0));
        const QRect pixels(QPoint(qRound(row.left() * ratio), qRound(row.top() * ratio)),
                           row.size() * ratio);
        const int background = qGray(image.pixel(pixels.right(), pixels.center().y()));
        long sum = 0;
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            for (int x = pixels.left(); x <= pixels.right(); ++x) {
                sum += std::abs(qGray(image.pixel(x, y)) - background);
            }
        }
        ink.push_back(sum);
    }
    box->hidePopup();
    return ink;
}

TEST_F(TextFit, SelectorListRowsAre13PixelsHighAndShowTheirItemsWhole) {
    RuleSelector* box = windows.form1->ruleSelectors[3];
    box->showPopup();
    QAbstractItemView* view = box->view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }, 2000));
    for (int k = 0; k < box->count(); ++k) {
        EXPECT_EQ(view->visualRect(box->model()->index(k, 0)).height(), 13) << k;
    }
    box->hidePopup();

    // The same items in a box of the same font and width at the style's own row height, which
    // the font's line fits: the 13-px rows show as much of every text.
    QComboBox reference(box->parentWidget());
    reference.setEditable(true);
    reference.setFont(box->font());
    reference.addItems({box->itemText(0), box->itemText(1), box->itemText(2)});
    reference.setGeometry(box->geometry().translated(0, 200));
    reference.setCurrentIndex(box->currentIndex());
    reference.show();
    const std::vector<long> shown = ItemInk(box);
    const std::vector<long> whole = ItemInk(&reference);
    ASSERT_EQ(shown.size(), whole.size());
    for (std::size_t k = 0; k < shown.size(); ++k) {
        SCOPED_TRACE(box->itemText(static_cast<int>(k)).toStdString());
        EXPECT_GT(whole[k], 0);
        EXPECT_EQ(shown[k], whole[k]);
    }
}

// The box shows "Рождение" (neighbour count 3) from its first letter to its last: the columns
// of its text part hold the same pixels as the word drawn whole in the same font.
TEST_F(TextFit, SelectorShowsTheLongestItemToItsLastLetter) {
    RuleSelector* box = windows.form1->ruleSelectors[3];
    ASSERT_EQ(box->currentText(), "Рождение");
    windows.form1->stepButton->setFocus();  // no text cursor in the box
    QApplication::processEvents();
    QLineEdit* edit = box->lineEdit();
    const QImage shown = edit->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = shown.devicePixelRatio();

    QImage whole(QSize(edit->width() + 60, edit->height()) * ratio, QImage::Format_RGB32);
    whole.setDevicePixelRatio(ratio);
    whole.fill(edit->palette().color(QPalette::Base));
    {
        QPainter painter(&whole);
        painter.setFont(edit->font());
        painter.setPen(edit->palette().color(QPalette::Text));
        painter.drawText(QRect(LineEditTextMargin, 0, whole.width(), edit->height()),
                         Qt::AlignLeft | Qt::AlignVCenter, box->currentText());
    }
    // The darkness of each pixel column, without the blank columns on either side.
    const auto columns = [](const QImage& image) {
        std::vector<int> dark;
        const int background = qGray(image.pixel(0, 0));
        for (int x = 0; x < image.width(); ++x) {
            int sum = 0;
            for (int y = 0; y < image.height(); ++y)
                sum += std::abs(qGray(image.pixel(x, y)) - background);
            dark.push_back(sum);
        }
        while (!dark.empty() && dark.back() == 0) dark.pop_back();
        const auto first = std::find_if(dark.begin(), dark.end(), [](int d) { return d != 0; });
        return std::vector<int>(first, dark.end());
    };
    const std::vector<int> shownColumns = columns(shown);
    const std::vector<int> wholeColumns = columns(whole);
    EXPECT_EQ(shownColumns.size(), wholeColumns.size()) << "columns of text shown and drawn whole";
    EXPECT_EQ(shownColumns, wholeColumns);
}

// ---- Without the form face ----

// Run with a font configuration that has only the system's DejaVu faces (see CMakeLists.txt).
TEST(WithoutFormFace, TheWindowsComeUpInTheSystemFontAtTheirSizes) {
    ASSERT_FALSE(QFontDatabase::hasFamily(QString::fromLatin1(FormFontFamily)))
        << "this case needs a font configuration without " << FormFontFamily;
    ProgramWindows windows;
    windows.form1->show();
    windows.form2->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(windows.form2.get()));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no box at start";
    const QString system = QFontInfo(QGuiApplication::font()).family();
    EXPECT_FALSE(system.isEmpty());
    EXPECT_EQ(QFontInfo(windows.form1->font()).family(), system);
    EXPECT_EQ(QFontInfo(windows.form1->font()).pixelSize(), 11);
    EXPECT_EQ(QFontInfo(windows.form1->delayLabel->font()).family(), system);
    EXPECT_EQ(windows.form1->delayLabel->geometry(), QRect(624, 376, 71, 13));
    auto* title = windows.form2->findChild<QLabel*>(QStringLiteral("Title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(QFontInfo(title->font()).family(), system);
    EXPECT_TRUE(title->font().bold());
    EXPECT_EQ(QFontInfo(title->font()).pixelSize(), 16);
}

}  // namespace
}  // namespace hexlife
