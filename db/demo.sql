-- Demo catalogue: a few hundred books, recordings, films and other things, people who
-- borrow them, and a lending journal with open, returned and overdue rows. Loaded over an
-- empty catalogue by scripts/create-demo-db.sh, never into Data.db. Dates are day numbers
-- (days since 1899-12-30) counted back from the day the script runs.

CREATE TEMP TABLE demo_today AS
SELECT CAST(julianday('now', 'localtime') - 2415018.5 AS INTEGER) AS d;

-- Dictionaries ------------------------------------------------------------------------------

INSERT INTO hl_Status (id, Name, Creator) VALUES
    (1, 'Друг', 1), (2, 'Родственник', 1), (3, 'Коллега', 1), (4, 'Сосед', 1),
    (5, 'Одноклассник', 1);

INSERT INTO hl_Category (id, Name, Creator) VALUES
    (1, 'Классика', 1), (2, 'Поэзия', 1), (3, 'Детектив', 1), (4, 'Фантастика', 1),
    (5, 'История', 1), (6, 'Детская', 1), (7, 'Справочник', 1), (8, 'Кулинария', 1),
    (9, 'Путешествия', 1), (10, 'Наука', 1);

INSERT INTO hl_TypeAudio (id, Name, Creator) VALUES
    (1, 'Компакт-диск', 1), (2, 'Кассета', 1), (3, 'Винил', 1), (4, 'Флешка', 1);
INSERT INTO hl_CategoryAudio (id, Name, Creator) VALUES
    (1, 'Классическая', 1), (2, 'Джаз', 1), (3, 'Рок', 1), (4, 'Эстрада', 1),
    (5, 'Бардовская песня', 1), (6, 'Аудиокнига', 1);

INSERT INTO hl_TypeVideo (id, Name, Creator) VALUES
    (1, 'DVD', 1), (2, 'Blu-ray', 1), (3, 'Видеокассета', 1), (4, 'Файл', 1);
INSERT INTO hl_CategoryVideo (id, Name, Creator) VALUES
    (1, 'Комедия', 1), (2, 'Драма', 1), (3, 'Мультфильм', 1), (4, 'Документальный', 1),
    (5, 'Приключения', 1), (6, 'Сериал', 1);

INSERT INTO hl_TypeOther (id, Name, Creator) VALUES
    (1, 'Инструмент', 1), (2, 'Посуда', 1), (3, 'Спорт', 1), (4, 'Туризм', 1),
    (5, 'Электроника', 1), (6, 'Настольные игры', 1);

-- People: 60 of them, every surname with two first names --------------------------------

CREATE TEMP TABLE demo_surname (n INTEGER PRIMARY KEY, s TEXT);
INSERT INTO demo_surname (n, s) VALUES
    (0, 'Иванов'), (1, 'Смирнов'), (2, 'Кузнецов'), (3, 'Попов'), (4, 'Васильев'),
    (5, 'Петров'), (6, 'Соколов'), (7, 'Михайлов'), (8, 'Новиков'), (9, 'Фёдоров'),
    (10, 'Морозов'), (11, 'Волков'), (12, 'Алексеев'), (13, 'Лебедев'), (14, 'Семёнов'),
    (15, 'Егоров'), (16, 'Павлов'), (17, 'Козлов'), (18, 'Степанов'), (19, 'Николаев'),
    (20, 'Орлов'), (21, 'Андреев'), (22, 'Макаров'), (23, 'Никитин'), (24, 'Захаров'),
    (25, 'Зайцев'), (26, 'Соловьёв'), (27, 'Борисов'), (28, 'Яковлев'), (29, 'Григорьев');
CREATE TEMP TABLE demo_first (n INTEGER PRIMARY KEY, male TEXT, female TEXT);
INSERT INTO demo_first (n, male, female) VALUES
    (0, 'Алексей Петрович', 'Анна Сергеевна'), (1, 'Дмитрий Иванович', 'Мария Павловна'),
    (2, 'Сергей Николаевич', 'Елена Андреевна'), (3, 'Андрей Викторович', 'Ольга Юрьевна'),
    (4, 'Михаил Олегович', 'Татьяна Ильинична');
CREATE TEMP TABLE demo_street (n INTEGER PRIMARY KEY, s TEXT);
INSERT INTO demo_street (n, s) VALUES
    (0, 'ул. Ленина'), (1, 'ул. Садовая'), (2, 'пр. Мира'), (3, 'ул. Лесная'),
    (4, 'ул. Школьная'), (5, 'ул. Набережная'), (6, 'пер. Тихий');

INSERT INTO hl_People (id, FIO, Adress, Status, Creator)
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 60)
SELECT i,
       CASE WHEN i % 2 = 1
            THEN (SELECT s FROM demo_surname WHERE n = (i - 1) / 2) || ' ' ||
                 (SELECT male FROM demo_first WHERE n = i % 5)
            ELSE (SELECT s FROM demo_surname WHERE n = (i - 1) / 2) || 'а ' ||
                 (SELECT female FROM demo_first WHERE n = i % 5) END,
       (SELECT s FROM demo_street WHERE n = i % 7) || ', д. ' || (i * 7 % 43 + 1) ||
           ', кв. ' || (i * 13 % 97 + 1),
       1 + i % 5, 1
FROM k;

-- Books: 320, forty works in eight editions ---------------------------------------------

CREATE TEMP TABLE demo_work (n INTEGER PRIMARY KEY, title TEXT, author TEXT, cat INTEGER);
INSERT INTO demo_work (n, title, author, cat) VALUES
    (0, 'Евгений Онегин', 'А. С. Пушкин', 2), (1, 'Капитанская дочка', 'А. С. Пушкин', 1),
    (2, 'Герой нашего времени', 'М. Ю. Лермонтов', 1), (3, 'Мцыри', 'М. Ю. Лермонтов', 2),
    (4, 'Мёртвые души', 'Н. В. Гоголь', 1), (5, 'Вечера на хуторе близ Диканьки', 'Н. В. Гоголь', 1),
    (6, 'Война и мир', 'Л. Н. Толстой', 1), (7, 'Анна Каренина', 'Л. Н. Толстой', 1),
    (8, 'Преступление и наказание', 'Ф. М. Достоевский', 1), (9, 'Идиот', 'Ф. М. Достоевский', 1),
    (10, 'Отцы и дети', 'И. С. Тургенев', 1), (11, 'Записки охотника', 'И. С. Тургенев', 1),
    (12, 'Вишнёвый сад', 'А. П. Чехов', 1), (13, 'Рассказы', 'А. П. Чехов', 1),
    (14, 'Стихотворения', 'Ф. И. Тютчев', 2), (15, 'Стихотворения', 'А. А. Фет', 2),
    (16, 'Кому на Руси жить хорошо', 'Н. А. Некрасов', 2), (17, 'Горе от ума', 'А. С. Грибоедов', 1),
    (18, 'Обломов', 'И. А. Гончаров', 1), (19, 'Гроза', 'А. Н. Островский', 1),
    (20, 'Собака Баскервилей', 'А. Конан Дойл', 3), (21, 'Лунный камень', 'У. Коллинз', 3),
    (22, 'Убийство на улице Морг', 'Э. По', 3), (23, 'Двенадцать стульев', 'И. Ильф, Е. Петров', 1),
    (24, 'Машина времени', 'Г. Уэллс', 4), (25, 'Двадцать тысяч льё под водой', 'Ж. Верн', 4),
    (26, 'Аэлита', 'А. Н. Толстой', 4), (27, 'Человек-амфибия', 'А. Р. Беляев', 4),
    (28, 'История государства Российского', 'Н. М. Карамзин', 5),
    (29, 'Курс русской истории', 'В. О. Ключевский', 5),
    (30, 'Сказки', 'А. С. Пушкин', 6), (31, 'Конёк-Горбунок', 'П. П. Ершов', 6),
    (32, 'Басни', 'И. А. Крылов', 6), (33, 'Алиса в стране чудес', 'Л. Кэрролл', 6),
    (34, 'Толковый словарь', 'В. И. Даль', 7), (35, 'Книга о вкусной и здоровой пище', 'Сборник', 8),
    (36, 'Фрегат «Паллада»', 'И. А. Гончаров', 9), (37, 'Путешествие из Петербурга в Москву', 'А. Н. Радищев', 9),
    (38, 'Происхождение видов', 'Ч. Дарвин', 10), (39, 'Занимательная физика', 'Я. И. Перельман', 10);
CREATE TEMP TABLE demo_publisher (n INTEGER PRIMARY KEY, s TEXT);
INSERT INTO demo_publisher (n, s) VALUES
    (0, 'Художественная литература'), (1, 'Детская литература'), (2, 'Правда'),
    (3, 'Наука'), (4, 'Азбука'), (5, 'Эксмо'), (6, 'Просвещение');

INSERT INTO hl_Books (id, ID_Category, Name, Autor, Publishers, Dop, Creator)
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 320)
SELECT i, w.cat,
       w.title || CASE WHEN i > 40 THEN ' (издание ' || ((i - 1) / 40 + 1) || ')' ELSE '' END,
       w.author, (SELECT s FROM demo_publisher WHERE n = i % 7),
       CASE i % 6 WHEN 0 THEN 'Подарок, с подписью' WHEN 3 THEN 'Полка ' || (i % 12 + 1)
                  ELSE NULL END,
       1
FROM k JOIN demo_work AS w ON w.n = (i - 1) % 40;

-- Audio: 240 recordings ----------------------------------------------------------------

CREATE TEMP TABLE demo_album (n INTEGER PRIMARY KEY, s TEXT, cat INTEGER);
INSERT INTO demo_album (n, s, cat) VALUES
    (0, 'П. И. Чайковский. Времена года', 1), (1, 'С. В. Рахманинов. Концерт № 2', 1),
    (2, 'М. И. Глинка. Романсы', 1), (3, 'Н. А. Римский-Корсаков. Шехерезада', 1),
    (4, 'Джазовые стандарты', 2), (5, 'Вечер джаза в филармонии', 2),
    (6, 'Рок-фестиваль, сборник', 3), (7, 'Песни для гитары', 5),
    (8, 'Эстрада семидесятых', 4), (9, 'Новогодний концерт', 4),
    (10, 'Песни у костра', 5), (11, 'Романсы и баллады', 5),
    (12, 'Аудиокнига: Мастер и Маргарита', 6), (13, 'Аудиокнига: Сказки', 6),
    (14, 'Детские песни', 4), (15, 'Старинные вальсы', 1);

INSERT INTO hl_Audio (id, ID_TypeAudio, Solution, Dop, category_id, Creator)
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 240)
SELECT i, 1 + i % 4,
       a.s || CASE WHEN i > 16 THEN ', часть ' || ((i - 1) / 16 + 1) ELSE '' END,
       CASE WHEN i % 5 = 0 THEN 'Коробка ' || (i % 9 + 1) ELSE NULL END, a.cat, 1
FROM k JOIN demo_album AS a ON a.n = (i - 1) % 16;

-- Video: 240 films ---------------------------------------------------------------------

CREATE TEMP TABLE demo_film (n INTEGER PRIMARY KEY, s TEXT, cat INTEGER);
INSERT INTO demo_film (n, s, cat) VALUES
    (0, 'Ирония судьбы', 1), (1, 'Бриллиантовая рука', 1), (2, 'Кавказская пленница', 1),
    (3, 'Москва слезам не верит', 2), (4, 'Летят журавли', 2), (5, 'Белое солнце пустыни', 5),
    (6, 'Ну, погоди!', 3), (7, 'Ёжик в тумане', 3), (8, 'Трое из Простоквашино', 3),
    (9, 'Планета Земля', 4), (10, 'Океаны', 4), (11, 'Остров сокровищ', 5),
    (12, 'Семнадцать мгновений весны', 6), (13, 'Место встречи изменить нельзя', 6),
    (14, 'Служебный роман', 1), (15, 'Солярис', 2);

INSERT INTO hl_Video (id, ID_TypeVideo, Solution, Dop, Category_id, Creator)
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 240)
SELECT i, 1 + i % 4,
       f.s || CASE WHEN i > 16 THEN ', копия ' || ((i - 1) / 16 + 1) ELSE '' END,
       CASE WHEN i % 4 = 0 THEN 'С субтитрами' ELSE NULL END, f.cat, 1
FROM k JOIN demo_film AS f ON f.n = (i - 1) % 16;

-- Other things: 200 ---------------------------------------------------------------------

CREATE TEMP TABLE demo_thing (n INTEGER PRIMARY KEY, s TEXT, kind INTEGER);
INSERT INTO demo_thing (n, s, kind) VALUES
    (0, 'Дрель', 1), (1, 'Шуруповёрт', 1), (2, 'Стремянка', 1), (3, 'Набор ключей', 1),
    (4, 'Сервиз чайный', 2), (5, 'Казан', 2), (6, 'Мясорубка', 2), (7, 'Лыжи', 3),
    (8, 'Велосипед', 3), (9, 'Палатка', 4), (10, 'Спальный мешок', 4), (11, 'Рюкзак', 4),
    (12, 'Фотоаппарат', 5), (13, 'Проектор', 5), (14, 'Шахматы', 6), (15, 'Лото', 6),
    (16, 'Удочка', 4), (17, 'Коньки', 3), (18, 'Пылесос', 5), (19, 'Форма для выпечки', 2);

INSERT INTO hl_Other (id, ID_TypeOther, Name, Dop, Creator)
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 200)
SELECT i, t.kind,
       t.s || CASE WHEN i > 20 THEN ' № ' || ((i - 1) / 20 + 1) ELSE '' END,
       CASE WHEN i % 3 = 0 THEN 'Хранится на даче' ELSE NULL END, 1
FROM k JOIN demo_thing AS t ON t.n = (i - 1) % 20;

-- Lending journal ----------------------------------------------------------------------
-- For every item kind: items whose id is a multiple of 7 went out and came back (some of
-- them late), multiples of 5 are out now (planned back a month after lending, so the ones
-- lent long ago are overdue), multiples of 13 are out without a planned day. Every item
-- has at most one open row.

CREATE TEMP TABLE demo_kind (cat INTEGER PRIMARY KEY, items INTEGER);
INSERT INTO demo_kind (cat, items) VALUES (2533, 320), (2534, 240), (2535, 240), (2536, 200);

INSERT INTO hl_Out (Cat, Object_ID, People_ID, DateOut, DatePlan, DateFact, Creator)
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 320)
SELECT c.cat, k.i, 1 + (k.i * 7 + c.cat) % 60,
       t.d - 200 + k.i % 90,
       t.d - 200 + k.i % 90 + 21,
       t.d - 200 + k.i % 90 + 7 + k.i % 30,
       1
FROM k JOIN demo_kind AS c ON k.i <= c.items CROSS JOIN demo_today AS t
WHERE k.i % 7 = 0;

INSERT INTO hl_Out (Cat, Object_ID, People_ID, DateOut, DatePlan, DateFact, Creator)
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 320)
SELECT c.cat, k.i, 1 + (k.i * 11 + c.cat) % 60,
       t.d - 1 - k.i % 60,
       t.d - 1 - k.i % 60 + 30,
       NULL,
       1
FROM k JOIN demo_kind AS c ON k.i <= c.items CROSS JOIN demo_today AS t
WHERE k.i % 5 = 0;

INSERT INTO hl_Out (Cat, Object_ID, People_ID, DateOut, DatePlan, DateFact, Creator)
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 320)
SELECT c.cat, k.i, 1 + (k.i * 3 + c.cat) % 60, t.d - k.i % 20, NULL, NULL, 1
FROM k JOIN demo_kind AS c ON k.i <= c.items CROSS JOIN demo_today AS t
WHERE k.i % 13 = 0 AND k.i % 5 <> 0;

-- Two notes on the first book (its cover picture is added by create-demo-db.sh).
INSERT INTO _Note (type_id, object_id, note_text, Creator, Editor, DateCreate)
SELECT 2533, 1, 'Купили на букинистическом развале, обложка подклеена.', 1, 1, t.d - 30 + 0.75
FROM demo_today AS t;
INSERT INTO _Note (type_id, object_id, note_text, Creator, Editor, DateCreate)
SELECT 2533, 1, 'Не давать детям без присмотра:
на полях пометки карандашом.', 1, 1, t.d - 2 + 0.5
FROM demo_today AS t;

DROP TABLE demo_today;
DROP TABLE demo_surname;
DROP TABLE demo_first;
DROP TABLE demo_street;
DROP TABLE demo_work;
DROP TABLE demo_publisher;
DROP TABLE demo_album;
DROP TABLE demo_film;
DROP TABLE demo_thing;
DROP TABLE demo_kind;
