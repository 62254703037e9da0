// The font lists of the 2D text window and of the 3D Text window, opened
// from the Objects menu and popped up with a click: what each row of the
// list writes, and in which font. A font's name is drawn in that font, so
// the user sees what it looks like, except a symbol font's: its letters
// are pictures, and its name would read as Greek letters or dingbats. Such
// a name is written in a font that shows its letters. Before, "Standard
// Symbols PS" was written in its own Greek letters.
#include "tests/Shell/FileCommandsTestSupport.h"

#include "Classes/Document/ANMenuTags.h"
#include "Classes/Inspector/AN2DTextEditor.h"
#include "Classes/Inspector/ANTextEditorTextView.h"
#include "Classes/Inspector/ANTextRuler.h"
#include "tests/TestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QFontComboBox>
#include <QFontInfo>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QTest>

#include <functional>
#include <vector>

namespace {

// A paint device that draws nothing and notes every text drawn on it, with
// the font it was drawn in.
class TextRecorder : public QPaintDevice {
public:
    struct Text {
        QString text;
        QFont font;
    };
    explicit TextRecorder(QSize size) : mSize(size), mEngine(this) {}
    ~TextRecorder() override = default;
    QPaintEngine* paintEngine() const override { return const_cast<Engine*>(&mEngine); }
    const std::vector<Text>& texts() const { return mTexts; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return mSize.width();
        case PdmHeight: return mSize.height();
        case PdmWidthMM: return mSize.width() * 254 / 960;
        case PdmHeightMM: return mSize.height() * 254 / 960;
        case PdmNumColors: return 0x7fffffff;
        case PdmDepth: return 32;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(TextRecorder* owner) : QPaintEngine(QPaintEngine::AllFeatures), mOwner(owner) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawRects(const QRectF*, int) override {}
        void drawLines(const QLineF*, int) override {}
        void drawEllipse(const QRectF&) override {}
        void drawPoints(const QPointF*, int) override {}
        void drawTextItem(const QPointF&, const QTextItem& item) override
        {
            mOwner->mTexts.push_back({item.text(), item.font()});
        }
        Type type() const override { return QPaintEngine::User; }

    private:
        TextRecorder* mOwner;
    };

    QSize mSize;
    Engine mEngine;
    std::vector<Text> mTexts;
};

class FontListNamesTest : public filetest::FileCommandsFixture {
protected:
    // The modal window is shown and looked at while it runs; closed by
    // Escape as the user closes it.
    void onModal(std::function<void(QDialog*)> look)
    {
        mUi->onModal = [this, look](QDialog* dialog) {
            dialog->show();
            dialog->activateWindow();
            QApplication::setActiveWindow(dialog);
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
            look(dialog);
            QTest::keyClick(dialog, Qt::Key_Escape);
            mUi->modalAnswers.push_back(0);
        };
    }
};

} // namespace

TEST_F(FontListNamesTest, SymbolFontsAreNamedInLettersAndOtherFontsInThemselves)
{
    struct Family {
        const char* name;
        bool symbols; // its letters are pictures
    };
    const Family families[] = {
        {"Standard Symbols PS", true},
        {"D050000L", true},
        {"DejaVu Serif", false},
        {"Nimbus Mono PS", false},
        {"URW Gothic", false},
    };
    const struct {
        const char* window;
        int tag;
    } windows[] = {{"2D text", ANMenuTags::kTagNew2DText}, {"3D text", ANMenuTags::kTagNew3DText}};
    for (const auto& w : windows) {
        SCOPED_TRACE(w.window);
        bool looked = false;
        onModal([&](QDialog* dialog) {
            auto* ruler = dialog->findChild<ANTextRuler*>();
            ASSERT_NE(ruler, nullptr);
            QFontComboBox* box = ruler->fontFamily();
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 8, box->height() / 2));
            QAbstractItemView* list = box->view();
            ASSERT_TRUE(testsupport::waitFor([list] { return list->isVisible(); })) << "the list did not pop up";
            looked = true;
            for (const Family& f : families) {
                const QString name = QString::fromLatin1(f.name);
                SCOPED_TRACE(f.name);
                const int row = box->findText(name, Qt::MatchStartsWith);
                ASSERT_GE(row, 0) << "not listed";
                const QModelIndex index = box->model()->index(row, box->modelColumn(), box->rootModelIndex());
                list->scrollTo(index);
                QApplication::processEvents();
                const QRect shown = list->visualRect(index);
                ASSERT_TRUE(list->viewport()->rect().intersects(shown));
                TextRecorder recorder(list->viewport()->size());
                list->viewport()->render(&recorder, QPoint(), QRegion(shown));
                // The row's name, and the font it is written in.
                const TextRecorder::Text* written = nullptr;
                for (const TextRecorder::Text& t : recorder.texts())
                    if (t.text.startsWith(name))
                        written = &t;
                ASSERT_NE(written, nullptr) << "the row does not write its name";
                const QString drawnIn = QFontInfo(written->font).family();
                if (f.symbols)
                    EXPECT_FALSE(drawnIn.startsWith(name)) << "written in its own symbols";
                else
                    EXPECT_TRUE(drawnIn.startsWith(name)) << "written in " << drawnIn.toStdString();
            }
            box->hidePopup();
        });
        trigger(w.tag, true);
        EXPECT_TRUE(looked);
    }
}
