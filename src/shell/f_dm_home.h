#pragma once
#include <QIcon>
#include <QList>

// The catalogue's second data module: the 16x16 pictures of giving an item out (index 0)
// and taking it back (index 1).
class TdmHome {
public:
    TdmHome();
    ~TdmHome();
    TdmHome(const TdmHome &) = delete;
    TdmHome &operator=(const TdmHome &) = delete;
    QList<QIcon> ilHL;
    static QPixmap givePicture();
    static QPixmap takeBackPicture();
};

extern TdmHome *dmHome;
