-- Metadata of the home catalogue: its tables, columns, links and selectors, the
-- dictionaries, and the journals (registers) built over them.
--
-- Object ids (_objects.id):
--   2501-2510  dictionary tables, people and the lending table
--   2511-2529  their columns
--   2533-2536  the item tables; these four are the item kinds stored in hl_Out.Cat and
--              are built into the program: books 2533, video 2534, audio 2535, other 2536
--   2540-2573  columns of the item tables
--   2580-2584  registers
-- ObjectsTypes_id: 1 table, 2 column, 3 link, 4 register, 9 selector.

-- ---------------------------------------------------------------------------------------
-- Tables
-- ---------------------------------------------------------------------------------------

INSERT INTO _objects (id, Parent_ID, Name, LocalName, ObjectsTypes_id) VALUES
    (2501, NULL, 'hl_Category', 'Категория книги', 1),
    (2502, NULL, 'hl_TypeAudio', 'Аудионоситель', 1),
    (2503, NULL, 'hl_TypeVideo', 'Видеоноситель', 1),
    (2504, NULL, 'hl_TypeOther', 'Тип', 1),
    (2505, NULL, 'hl_Status', 'Статус человека', 1),
    (2506, NULL, 'hl_People', 'Люди', 1),
    (2507, NULL, 'hl_CategoryAudio', 'Категория аудио', 1),
    (2508, NULL, 'hl_CategoryVideo', 'Категория видео', 1),
    (2510, NULL, 'hl_Out', 'Журнал выдачи', 1),
    (2533, NULL, 'hl_Books', 'Книги', 1),
    (2534, NULL, 'hl_Video', 'Видео', 1),
    (2535, NULL, 'hl_Audio', 'Аудио', 1),
    (2536, NULL, 'hl_Other', 'Другое', 1);

-- LineInfo is what a lookup, a link caption or the lending journal's item column shows
-- for a row.
INSERT INTO _tables (object_id, IsTree, HaveHistory, LineInfo, SelectOnlyChild) VALUES
    (2501, 0, 0, 'hl_Category.Name', 0),
    (2502, 0, 0, 'hl_TypeAudio.Name', 0),
    (2503, 0, 0, 'hl_TypeVideo.Name', 0),
    (2504, 0, 0, 'hl_TypeOther.Name', 0),
    (2505, 0, 0, 'hl_Status.Name', 0),
    (2506, 0, -1, 'hl_People.FIO', 0),
    (2507, 0, 0, 'hl_CategoryAudio.Name', 0),
    (2508, 0, 0, 'hl_CategoryVideo.Name', 0),
    (2510, 0, 0, 'hl_Out.DateOut', 0),
    (2533, 0, -1, 'hl_Books.Name', 0),
    (2534, 0, -1, 'hl_Video.Solution', 0),
    (2535, 0, -1, 'hl_Audio.Solution', 0),
    (2536, 0, -1, 'hl_Other.Name', 0);

-- ---------------------------------------------------------------------------------------
-- Columns of the dictionaries, people and the lending table
-- ---------------------------------------------------------------------------------------

INSERT INTO _objects (id, Parent_ID, Name, LocalName, ObjectsTypes_id) VALUES
    (2511, 2501, 'Name', 'Название', 2),
    (2512, 2502, 'Name', 'Название', 2),
    (2513, 2503, 'Name', 'Название', 2),
    (2514, 2504, 'Name', 'Название', 2),
    (2515, 2505, 'Name', 'Название', 2),
    (2517, 2507, 'Name', 'Название', 2),
    (2518, 2508, 'Name', 'Название', 2),
    (2520, 2506, 'FIO', 'ФИО', 2),
    (2521, 2506, 'Adress', 'Адрес', 2),
    (2522, 2506, 'Status', 'Статус', 3),
    (2524, 2510, 'Cat', 'Категория', 9),
    (2525, 2510, 'Object_ID', 'Предмет', 3),
    (2526, 2510, 'People_ID', 'Человек', 3),
    (2527, 2510, 'DateOut', 'Отдал', 2),
    (2528, 2510, 'DatePlan', 'Планируемый возврат', 2),
    (2529, 2510, 'DateFact', 'Фактический возврат', 2);

INSERT INTO _columns (object_id, IsLink, IsSelector, Link_Table_ID, Selector_ID, Required, Ord)
VALUES
    (2511, 0, 0, NULL, NULL, -1, 1),
    (2512, 0, 0, NULL, NULL, -1, 1),
    (2513, 0, 0, NULL, NULL, -1, 1),
    (2514, 0, 0, NULL, NULL, -1, 1),
    (2515, 0, 0, NULL, NULL, -1, 1),
    (2517, 0, 0, NULL, NULL, -1, 1),
    (2518, 0, 0, NULL, NULL, -1, 1),
    (2520, 0, 0, NULL, NULL, -1, 1),
    (2521, 0, 0, NULL, NULL, 0, 2),
    (2522, -1, 0, 2505, NULL, 0, 3),
    -- The selector comes before the item link it governs.
    (2524, 0, -1, NULL, NULL, -1, 1),
    (2525, -1, 0, NULL, 2524, -1, 2),
    (2526, -1, 0, 2506, NULL, -1, 3),
    (2527, 0, 0, NULL, NULL, -1, 4),
    (2528, 0, 0, NULL, NULL, 0, 5),
    (2529, 0, 0, NULL, NULL, 0, 6);

-- The kinds of item a lending row may name.
INSERT INTO _SelectorsTables (Selector_id, Table_id) VALUES
    (2524, 2533), (2524, 2534), (2524, 2535), (2524, 2536);

-- ---------------------------------------------------------------------------------------
-- Columns of the item tables
-- FIOCalc is stored nowhere: its CalcSQL yields (Link_id, id) pairs, the item and the
-- person who has it now, i.e. the borrower of the item's latest live lending row whose
-- period from DateOut to DateFact (or an open end) contains the current moment.
-- ---------------------------------------------------------------------------------------

INSERT INTO _objects (id, Parent_ID, Name, LocalName, ObjectsTypes_id) VALUES
    (2540, 2533, 'ID_Category', 'Категория', 3),
    (2541, 2533, 'Name', 'Название', 2),
    (2542, 2533, 'Autor', 'Автор', 2),
    (2543, 2533, 'Publishers', 'Издательство', 2),
    (2544, 2533, 'Dop', 'Дополнительная информация', 2),
    (2545, 2533, 'FIOCalc', 'На руках', 3),
    (2550, 2534, 'ID_TypeVideo', 'Тип', 3),
    (2551, 2534, 'Solution', 'Содержимое', 2),
    (2552, 2534, 'Dop', 'Дополнительная информация', 2),
    (2553, 2534, 'Category_id', 'Категория', 3),
    (2554, 2534, 'FIOCalc', 'На руках', 3),
    (2560, 2535, 'ID_TypeAudio', 'Тип', 3),
    (2561, 2535, 'Solution', 'Содержимое', 2),
    (2562, 2535, 'Dop', 'Дополнительная информация', 2),
    (2563, 2535, 'category_id', 'Категория', 3),
    (2564, 2535, 'FIOCalc', 'На руках', 3),
    (2570, 2536, 'ID_TypeOther', 'Тип', 3),
    (2571, 2536, 'Name', 'Предмет', 2),
    (2572, 2536, 'Dop', 'Дополнительная информация', 2),
    (2573, 2536, 'FIOCalc', 'На руках', 3);

INSERT INTO _columns (object_id, IsLink, Link_Table_ID, Required, Ord, CalcSQL) VALUES
    (2540, -1, 2501, 0, 1, NULL),
    (2541, 0, NULL, -1, 2, NULL),
    (2542, 0, NULL, 0, 3, NULL),
    (2543, 0, NULL, 0, 4, NULL),
    (2544, 0, NULL, 0, 5, NULL),
    (2545, -1, 2506, 0, 6,
     'select o.Object_ID AS Link_id, o.People_ID AS id from hl_Out AS o where o.id in '
     || '(select max(x.id) from hl_Out AS x where x.Cat = 2533 and x.Del = 0 '
     || 'and x.DateOut <= Now() and (x.DateFact is null or x.DateFact >= Now()) '
     || 'group by x.Object_ID)'),
    (2550, -1, 2503, 0, 2, NULL),
    (2551, 0, NULL, -1, 1, NULL),
    (2552, 0, NULL, 0, 4, NULL),
    (2553, -1, 2508, 0, 3, NULL),
    (2554, -1, 2506, 0, 5,
     'select o.Object_ID AS Link_id, o.People_ID AS id from hl_Out AS o where o.id in '
     || '(select max(x.id) from hl_Out AS x where x.Cat = 2534 and x.Del = 0 '
     || 'and x.DateOut <= Now() and (x.DateFact is null or x.DateFact >= Now()) '
     || 'group by x.Object_ID)'),
    (2560, -1, 2502, 0, 2, NULL),
    (2561, 0, NULL, -1, 1, NULL),
    (2562, 0, NULL, 0, 4, NULL),
    (2563, -1, 2507, 0, 3, NULL),
    (2564, -1, 2506, 0, 5,
     'select o.Object_ID AS Link_id, o.People_ID AS id from hl_Out AS o where o.id in '
     || '(select max(x.id) from hl_Out AS x where x.Cat = 2535 and x.Del = 0 '
     || 'and x.DateOut <= Now() and (x.DateFact is null or x.DateFact >= Now()) '
     || 'group by x.Object_ID)'),
    (2570, -1, 2504, 0, 2, NULL),
    (2571, 0, NULL, -1, 1, NULL),
    (2572, 0, NULL, 0, 3, NULL),
    (2573, -1, 2506, 0, 4,
     'select o.Object_ID AS Link_id, o.People_ID AS id from hl_Out AS o where o.id in '
     || '(select max(x.id) from hl_Out AS x where x.Cat = 2536 and x.Del = 0 '
     || 'and x.DateOut <= Now() and (x.DateFact is null or x.DateFact >= Now()) '
     || 'group by x.Object_ID)');

-- ---------------------------------------------------------------------------------------
-- Registers
-- Name is the key of a journal's settings; LocalName its caption.
-- Every register table below the main one hangs from a visible link column: the joins
-- follow visible links only.
-- ---------------------------------------------------------------------------------------

INSERT INTO _objects (id, Parent_ID, Name, LocalName, ObjectsTypes_id) VALUES
    (2580, NULL, 'Books', 'Книги', 4),
    (2581, NULL, 'Audio', 'Аудио', 4),
    (2582, NULL, 'Video', 'Видео', 4),
    (2583, NULL, 'Other', 'Другое', 4),
    (2584, NULL, 'Location', 'Журнал выдачи', 4);

INSERT INTO _Registers (object_id) VALUES (2580), (2581), (2582), (2583), (2584);

INSERT INTO _RegistersTables (id, Register_id, Table_id, Parent_id, Link_Column_ID) VALUES
    -- Книги: books, their category, the holder
    (1, 2580, 2533, NULL, NULL),
    (2, 2580, 2501, 1, 2540),
    (3, 2580, 2506, 1, 2545),
    -- Аудио: recordings, carrier, category, the holder
    (4, 2581, 2535, NULL, NULL),
    (5, 2581, 2502, 4, 2560),
    (6, 2581, 2507, 4, 2563),
    (7, 2581, 2506, 4, 2564),
    -- Видео
    (8, 2582, 2534, NULL, NULL),
    (9, 2582, 2503, 8, 2550),
    (10, 2582, 2508, 8, 2553),
    (11, 2582, 2506, 8, 2554),
    -- Другое
    (12, 2583, 2536, NULL, NULL),
    (13, 2583, 2504, 12, 2570),
    (14, 2583, 2506, 12, 2573),
    -- Журнал выдачи: lending rows, the borrower, the borrower's status
    (15, 2584, 2510, NULL, NULL),
    (16, 2584, 2506, 15, 2526),
    (17, 2584, 2505, 16, 2522);

INSERT INTO _RegistersColumns (RegisterTable_ID, Column_ID, Visible, Ord, Status) VALUES
    -- Книги
    (1, 2540, -1, 1, NULL),
    (2, 2511, -1, 1, NULL),
    (1, 2541, -1, 2, NULL),
    (1, 2542, -1, 3, NULL),
    (1, 2543, -1, 4, NULL),
    (1, 2544, -1, 5, NULL),
    (1, 2545, -1, 6, NULL),
    (3, 2520, -1, 6, NULL),
    -- Аудио
    (4, 2563, -1, 1, NULL),
    (6, 2517, -1, 1, NULL),
    (4, 2561, -1, 2, NULL),
    (4, 2560, -1, 3, NULL),
    (5, 2512, -1, 3, NULL),
    (4, 2562, -1, 4, NULL),
    (4, 2564, -1, 5, NULL),
    (7, 2520, -1, 5, NULL),
    -- Видео
    (8, 2553, -1, 1, NULL),
    (10, 2518, -1, 1, NULL),
    (8, 2551, -1, 2, NULL),
    (8, 2550, -1, 3, NULL),
    (9, 2513, -1, 3, NULL),
    (8, 2552, -1, 4, NULL),
    (8, 2554, -1, 5, NULL),
    (11, 2520, -1, 5, NULL),
    -- Другое
    (12, 2570, -1, 1, NULL),
    (13, 2514, -1, 1, NULL),
    (12, 2571, -1, 2, NULL),
    (12, 2572, -1, 3, NULL),
    (12, 2573, -1, 4, NULL),
    (14, 2520, -1, 4, NULL),
    -- Журнал выдачи
    (15, 2524, -1, 1, NULL),
    (15, 2525, -1, 2, NULL),
    (15, 2526, -1, 3, NULL),
    (16, 2520, -1, 3, NULL),
    (16, 2521, -1, 4, NULL),
    (16, 2522, -1, 5, NULL),
    (17, 2515, -1, 5, NULL),
    (15, 2527, -1, 6, NULL),
    (15, 2528, -1, 7, NULL),
    (15, 2529, -1, 8, NULL);
