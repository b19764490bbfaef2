/*
 * Builds the book edit form: a category lookup sorted ascending, then the name, author and notes,
 * each bound to its column.
 */
#include "f_BooksEdit.h"

#include "edit/EditController.h"

TFormBooksEdit::TFormBooksEdit(QWidget *parent)
    : THomeEditForm(QStringLiteral("Книги редактирование"), parent)
{
    setObjectName(QStringLiteral("FormBooksEdit"));
    cbID_Category = AddLookup(QStringLiteral("Категория"), QStringLiteral("cbID_Category"),
                              QStringLiteral("Категория книги"), TSortMode::smAsc);
    edName = AddText(QStringLiteral("Название"), QStringLiteral("edName"));
    edAutor = AddText(QStringLiteral("Автор"), QStringLiteral("edAutor"));
    edDopInfo =
        AddMemo(QStringLiteral("Дополнительная информация"), QStringLiteral("edDopInfo"), 120);
    // Each entry pairs a column with a control's object name from above; the two names must match
    // for the field to bind.
    EditController->DataLinkDefs = {QStringLiteral("ID_Category;cbID_Category"),
                                    QStringLiteral("Name;edName"), QStringLiteral("Autor;edAutor"),
                                    QStringLiteral("Dop;edDopInfo")};
}
