// The favourites toolbar: one button per chosen saved filter, chosen in "Избранное" and
// kept per user and register under FavoritesKey().
#include "f_Favorites.h"
#include "f_RegisterBrowserBase.h"

#include "meta/ResultIDs.h"
#include "platform/db/Query.h"
#include "platform/settings/RegistryStore.h"
#include "platform/ui/DialogRunner.h"
#include "register/Register.h"
#include "shell/ConnectInfo.h"

#include <QAction>
#include <QPainter>
#include <QPainterPath>
#include <QToolBar>
#include <QToolButton>
#include <cmath>
#include <numbers>

namespace {

// The picture of a favourite button: a small gold star.
QIcon favoriteIcon()
{
    // A 16×16 star with ten points alternating between radius 7.5 and 3.2, 36° apart, starting at
    // the top around (8, 8.5). Point 0 lies at (8, 1.0).
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
        const double radius = i % 2 == 0 ? 7.5 : 3.2;
        const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const QPointF point(8 + radius * std::cos(angle), 8.5 + radius * std::sin(angle));
        if (i == 0)
            star.moveTo(point);
        else
            star.lineTo(point);
    }
    star.closeSubpath();
    painter.setPen(QColor(160, 110, 0));
    painter.setBrush(QColor(255, 200, 40));
    painter.drawPath(star);
    return QIcon(pixmap);
}

// The pieces of a stored list: the texts before each ",".
QStringList storedPieces(const QString &text)
{
    // Each piece is followed by a comma, so split leaves an empty last piece that is removed:
    // "3,5," becomes ["3","5"]. Empty text gives [""] and then an empty list.
    QStringList pieces = text.split(QLatin1Char(','));
    pieces.removeLast();
    return pieces;
}

QString filterName(qint32 id)
{
    // Returns an empty name when there is no connection or no filter with that id.
    if (!ConnectInfo.Connection)
        return {};
    db::Query query(ConnectInfo.Connection);
    query.setSql(QStringLiteral("select Name from _RegistersFilters where id = :id"));
    query.setParam(QStringLiteral("id"), id);
    query.open();
    return query.isEmpty() ? QString() : query.fieldByName(QStringLiteral("Name")).asString();
}

} // namespace

QList<qint32> TFormRegisterBrowserBase::FavoriteIds() const
{
    QList<qint32> ids;
    const QList<QAction *> buttons = tbxFavorites->actions();
    // Action 0 is not a favourite; the ids start at the second action. clearFavoriteButtons and
    // saveFavorites skip it the same way.
    for (int i = 1; i < buttons.size(); ++i)
        ids.append(buttons[i]->data().toInt());
    return ids;
}

void TFormRegisterBrowserBase::ChooseFavorites()
{
    TResultIDs current;
    for (qint32 id : FavoriteIds())
        current.Add(id);
    TFormFavorites dialog(Register().Id, current, this);
    if (runDialog(dialog) != QDialog::Accepted)
        return;
    // On accept, all buttons are rebuilt in the order the dialog returns them.
    clearFavoriteButtons();
    for (const TFavoriteEntry &entry : dialog.Selected())
        addFavoriteButton(entry.Id, entry.Name);
}

void TFormRegisterBrowserBase::ApplyFavorite(qint32 filterId)
{
    Filter->LoadFilterData(filterId);
    Refresh();
}

QAction *TFormRegisterBrowserBase::addFavoriteButton(qint32 id, const QString &caption)
{
    // Built once and shared by every button.
    static const QIcon icon = favoriteIcon();
    QAction *button = tbxFavorites->addAction(icon, caption);
    // The caption is the filter's name as typed: "&" is no mnemonic.
    button->setIconText(QString(caption).replace(QLatin1Char('&'), QStringLiteral("&&")));
    button->setToolTip(caption);
    button->setData(id);
    if (auto *tool = qobject_cast<QToolButton *>(tbxFavorites->widgetForAction(button)))
        tool->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // id is captured by value, so each button applies its own filter.
    connect(button, &QAction::triggered, this, [this, id] { ApplyFavorite(id); });
    return button;
}

void TFormRegisterBrowserBase::clearFavoriteButtons()
{
    const QList<QAction *> buttons = tbxFavorites->actions();
    for (int i = 1; i < buttons.size(); ++i)
        delete buttons[i];
}

void TFormRegisterBrowserBase::saveFavorites(RegistryStore &store)
{
    const QString key = FavoritesKey();
    // The key is deleted first so nothing from an earlier save remains. Buttons 3 and 5 are saved
    // as IDs "3,5,".
    store.deleteKey(key);
    store.openKey(key, true);
    QString ids, names;
    const QList<QAction *> buttons = tbxFavorites->actions();
    for (int i = 1; i < buttons.size(); ++i) {
        ids += QString::number(buttons[i]->data().toInt()) + QLatin1Char(',');
        names += buttons[i]->text() + QLatin1Char(',');
    }
    store.writeString(QStringLiteral("IDs"), ids);
    store.writeString(QStringLiteral("Names"), names);
    store.closeKey();
}

void TFormRegisterBrowserBase::loadFavorites(RegistryStore &store)
{
    const QString key = FavoritesKey();
    if (!store.keyExists(key))
        return;
    clearFavoriteButtons();
    store.openKey(key, false);
    const QStringList ids = storedPieces(store.readString(QStringLiteral("IDs")));
    const QStringList names = storedPieces(store.readString(QStringLiteral("Names")));
    store.closeKey();
    // The names carry no escaping: a name with a "," leaves more pieces than ids, and the
    // captions are then read again from the saved filters themselves.
    const bool byPosition = names.size() == ids.size();
    for (qsizetype i = 0; i < ids.size(); ++i) {
        bool ok = false;
        const int id = ids[i].toInt(&ok);
        // A piece that is not a number throws, and the buttons added before it stay.
        if (!ok)
            throw RegistryError(QStringLiteral("Не число: ") + ids[i]);
        QString caption = byPosition ? names[i] : filterName(id);
        // If the saved filter has no name or no longer exists, the stored piece at the same
        // position is used when there is one.
        if (caption.isEmpty() && i < names.size())
            caption = names[i];
        addFavoriteButton(id, caption);
    }
}
