// The table of the fixed-lights panel: one row per fixed light, columns
// "num", "on" (check box), "icon" (the kind's picture) and "name"
// (editable). Delete removes the selected lights; the arrows move the
// selection; Return ends a name edit on the same row; other keys go to the
// stage.
#pragma once

#include <QTableWidget>

class GVStaticLights;

class GVStaticLightsTableView : public QTableWidget {
    Q_OBJECT
public:
    explicit GVStaticLightsTableView(GVStaticLights* lights, QWidget* parent = nullptr);

    // The column of an identifier, -1 for none.
    int columnOf(const QString& identifier) const;
    QString identifierOf(int column) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    GVStaticLights* mLights = nullptr;
};
