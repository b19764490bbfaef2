-- Lumbrel catalogue database: every table.
-- Declared types decide the field types the program sees: INTEGER PRIMARY KEY AUTOINCREMENT
-- for keys, VARCHAR(n) for sized text (edit forms refuse longer values), TEXT for memo,
-- BOOLEAN stored as -1/0, DATETIME stored as a day number counted from 1899-12-30.

-- ---------------------------------------------------------------------------------------
-- Metadata catalogue
-- ---------------------------------------------------------------------------------------

-- One row per catalogue object: table, column, link, selector, register.
-- ObjectsTypes_id: 1 table, 2 column, 3 link, 4 register, 8 calculated column, 9 selector.
-- Columns, links and selectors use kinds the rights list leaves out.
CREATE TABLE _objects (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    Parent_ID INTEGER NULL,
    Name VARCHAR(255) NOT NULL,
    LocalName VARCHAR(255) NULL,
    Description TEXT NULL,
    Del BOOLEAN NOT NULL DEFAULT 0,
    ObjectsTypes_id INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX ix_objects_Parent_ID ON _objects (Parent_ID);
CREATE INDEX ix_objects_LocalName ON _objects (LocalName);

CREATE TABLE _tables (
    object_id INTEGER NOT NULL UNIQUE,
    IsTree BOOLEAN NOT NULL DEFAULT 0,
    HaveHistory BOOLEAN NOT NULL DEFAULT 0,
    LineInfo TEXT NULL,
    SelectOnlyChild BOOLEAN NOT NULL DEFAULT 0,
    NeedPrepare BOOLEAN NOT NULL DEFAULT 0,
    PrepareSQL TEXT NULL
);

-- Plain links keep Selector_ID Null: the loaders find them with "Selector_id is NULL".
CREATE TABLE _columns (
    object_id INTEGER NOT NULL UNIQUE,
    IsLink BOOLEAN NOT NULL DEFAULT 0,
    IsSelector BOOLEAN NOT NULL DEFAULT 0,
    IsCalc BOOLEAN NOT NULL DEFAULT 0,
    CalcSQL TEXT NULL,
    Link_Table_ID INTEGER NULL,
    Selector_ID INTEGER NULL,
    IsInner BOOLEAN NOT NULL DEFAULT 0,
    IsCustom BOOLEAN NOT NULL DEFAULT 0,
    Required BOOLEAN NOT NULL DEFAULT 0,
    ConstraintByColumn INTEGER NULL,
    Ord INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX ix_columns_Link_Table_ID ON _columns (Link_Table_ID);
CREATE INDEX ix_columns_Selector_ID ON _columns (Selector_ID);

CREATE TABLE _SelectorsTables (
    Selector_id INTEGER NOT NULL,
    Table_id INTEGER NOT NULL,
    UNIQUE (Selector_id, Table_id)
);
CREATE INDEX ix_SelectorsTables_Table_id ON _SelectorsTables (Table_id);

CREATE TABLE _ConstraintByColumn (
    object_id INTEGER NOT NULL,
    Source_column_id INTEGER NOT NULL,
    column_id INTEGER NOT NULL
);
CREATE INDEX ix_ConstraintByColumn_object_id ON _ConstraintByColumn (object_id, Source_column_id);

-- ---------------------------------------------------------------------------------------
-- Registers (journals)
-- ---------------------------------------------------------------------------------------

CREATE TABLE _Registers (
    object_id INTEGER NOT NULL UNIQUE
);

-- The main table has Parent_id and Link_Column_ID Null.
CREATE TABLE _RegistersTables (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    Register_id INTEGER NOT NULL,
    Table_id INTEGER NOT NULL,
    Parent_id INTEGER NULL,
    Link_Column_ID INTEGER NULL
);
CREATE INDEX ix_RegistersTables_Register_id ON _RegistersTables (Register_id);
CREATE INDEX ix_RegistersTables_Table_id ON _RegistersTables (Table_id);
CREATE INDEX ix_RegistersTables_Parent_id ON _RegistersTables (Parent_id);

-- Status (filter offering): Null/0 offered, 1 hidden unless chosen, 2 always, 3 never.
CREATE TABLE _RegistersColumns (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    RegisterTable_ID INTEGER NOT NULL,
    Column_ID INTEGER NOT NULL,
    Visible BOOLEAN NOT NULL DEFAULT 0,
    Ord INTEGER NOT NULL DEFAULT 0,
    Status INTEGER NULL
);
CREATE INDEX ix_RegistersColumns_RegisterTable_ID ON _RegistersColumns (RegisterTable_ID);
CREATE INDEX ix_RegistersColumns_Column_ID ON _RegistersColumns (Column_ID);

-- ---------------------------------------------------------------------------------------
-- Users and rights
-- ---------------------------------------------------------------------------------------

CREATE TABLE OK_Staff (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    Department_id INTEGER NULL,
    Name VARCHAR(50) NULL,
    Patronymic VARCHAR(50) NULL,
    Family VARCHAR(100) NULL
);

-- PasswordHash: libsodium crypto_pwhash_str; Null accepts only the empty password.
CREATE TABLE _users (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    Login VARCHAR(100) NOT NULL UNIQUE,
    Staff_ID INTEGER NULL,
    IsAdmin BOOLEAN NOT NULL DEFAULT 0,
    Del BOOLEAN NOT NULL DEFAULT 0,
    PasswordHash TEXT NULL
);
CREATE INDEX ix_users_Staff_ID ON _users (Staff_ID);

INSERT INTO _users (id, Login, Staff_ID, IsAdmin, Del, PasswordHash)
VALUES (1, 'Admin', NULL, -1, 0, NULL);

-- A user's level on an object: 0 none, 1 restricted to _Right_Rows, 2 full.
-- RFI: a saved filter (_RegistersFilters.id) that restricts the user's rows of a register.
CREATE TABLE _Right_Objects (
    object_id INTEGER NOT NULL,
    user_id INTEGER NOT NULL,
    Level INTEGER NOT NULL DEFAULT 2,
    RFI INTEGER NULL,
    UNIQUE (object_id, user_id)
);
CREATE INDEX ix_Right_Objects_user_id ON _Right_Objects (user_id);

-- Rows a level-1 user may see of an object.
CREATE TABLE _Right_Rows (
    object_id INTEGER NOT NULL,
    user_id INTEGER NOT NULL,
    row_id INTEGER NOT NULL,
    UNIQUE (object_id, user_id, row_id)
);

-- ---------------------------------------------------------------------------------------
-- Per-user settings, saved filters, attachments
-- ---------------------------------------------------------------------------------------

CREATE TABLE _RegistersFilters (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    Name VARCHAR(255) NULL,
    Creator INTEGER NULL,
    Register_id INTEGER NOT NULL,
    Del BOOLEAN NOT NULL DEFAULT 0,
    IsHidden BOOLEAN NOT NULL DEFAULT 0
);
CREATE INDEX ix_RegistersFilters_Register_id ON _RegistersFilters (Register_id);

CREATE TABLE _FilterData (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    RegisterFilter_id INTEGER NOT NULL,
    Field VARCHAR(255) NULL,
    Data TEXT NULL,
    GroupType INTEGER NULL,
    ToX BOOLEAN NOT NULL DEFAULT 0,
    AggType INTEGER NULL
);
CREATE INDEX ix_FilterData_RegisterFilter_id ON _FilterData (RegisterFilter_id);

-- Visible is an integer flag here: 1 shown, 0 hidden.
CREATE TABLE _RegistersColumnsUserSettings (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    RegisterColumn_ID INTEGER NOT NULL,
    User_ID INTEGER NOT NULL,
    Visible INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX ix_RegistersColumnsUserSettings_RegisterColumn_ID
    ON _RegistersColumnsUserSettings (RegisterColumn_ID, User_ID);

CREATE TABLE _Images (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    table_id INTEGER NOT NULL,
    line_id INTEGER NOT NULL,
    Img BLOB NULL,
    Extension VARCHAR(10) NULL,
    Description VARCHAR(255) NULL,
    Del BOOLEAN NOT NULL DEFAULT 0,
    Creator INTEGER NULL,
    Editor INTEGER NULL,
    DateCreate DATETIME NULL,
    DateEdit DATETIME NULL
);
CREATE INDEX ix_Images_table_id ON _Images (table_id, line_id);

-- Notes are removed for real, one at a time: they need a key of their own.
CREATE TABLE _Note (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    type_id INTEGER NOT NULL,
    object_id INTEGER NOT NULL,
    note_text TEXT NULL,
    Creator INTEGER NULL,
    Editor INTEGER NULL,
    DateCreate DATETIME NULL
);
CREATE INDEX ix_Note_type_id ON _Note (type_id, object_id);

-- ---------------------------------------------------------------------------------------
-- Home catalogue
-- Every table ends with the bookkeeping columns Del, Creator, Editor, DateCreate, DateEdit.
-- A new row without DateCreate gets the current local time.
-- ---------------------------------------------------------------------------------------

-- Dictionaries: book category, audio and video carriers, type of other things,
-- people status, audio and video categories.
CREATE TABLE hl_Category (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    Name VARCHAR(255) NULL,
    Del BOOLEAN NOT NULL DEFAULT 0,
    Creator INTEGER NULL,
    Editor INTEGER NULL,
    DateCreate DATETIME NULL DEFAULT (julianday('now', 'localtime') - 2415018.5),
    DateEdit DATETIME NULL
);

CREATE TABLE hl_TypeAudio (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    Name VARCHAR(255) NULL,
    Del BOOLEAN NOT NULL DEFAULT 0,
    Creator INTEGER NULL,
    Editor INTEGER NULL,
    DateCreate DATETIME NULL DEFAULT (julianday('now', 'localtime') - 2415018.5),
    DateEdit DATETIME NULL
);

CREATE TABLE hl_TypeVideo (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    Name VARCHAR(255) NULL,
    Del BOOLEAN NOT NULL DEFAULT 0,
    Creator INTEGER NULL,
    Editor INTEGER NULL,
    DateCreate DATETIME NULL DEFAULT (julianday('now', 'localtime') - 2415018.5),
    DateEdit DATETIME NULL
);

CREATE TABLE hl_TypeOther (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    Name VARCHAR(255) NULL,
    Del BOOLEAN NOT NULL DEFAULT 0,
    Creator INTEGER NULL,
    Editor INTEGER NULL,
    DateCreate DATETIME NULL DEFAULT (julianday('now', 'localtime') - 2415018.5),
    DateEdit DATETIME NULL
);

CREATE TABLE hl_Status (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    Name VARCHAR(255) NULL,
    Del BOOLEAN NOT NULL DEFAULT 0,
    Creator INTEGER NULL,
    Editor INTEGER NULL,
    DateCreate DATETIME NULL DEFAULT (julianday('now', 'localtime') - 2415018.5),
    DateEdit DATETIME NULL
);

CREATE TABLE hl_CategoryAudio (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    Name VARCHAR(255) NULL,
    Del BOOLEAN NOT NULL DEFAULT 0,
    Creator INTEGER NULL,
    Editor INTEGER NULL,
    DateCreate DATETIME NULL DEFAULT (julianday('now', 'localtime') - 2415018.5),
    DateEdit DATETIME NULL
);

CREATE TABLE hl_CategoryVideo (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    Name VARCHAR(255) NULL,
    Del BOOLEAN NOT NULL DEFAULT 0,
    Creator INTEGER NULL,
    Editor INTEGER NULL,
    DateCreate DATETIME NULL DEFAULT (julianday('now', 'localtime') - 2415018.5),
    DateEdit DATETIME NULL
);

CREATE TABLE hl_People (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    FIO VARCHAR(100) NULL,
    Adress VARCHAR(255) NULL,
    Status INTEGER NULL,
    Del BOOLEAN NOT NULL DEFAULT 0,
    Creator INTEGER NULL,
    Editor INTEGER NULL,
    DateCreate DATETIME NULL DEFAULT (julianday('now', 'localtime') - 2415018.5),
    DateEdit DATETIME NULL
);
CREATE INDEX ix_hl_People_Status ON hl_People (Status);

CREATE TABLE hl_Books (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    ID_Category INTEGER NULL,
    Name VARCHAR(255) NULL,
    Autor VARCHAR(100) NULL,
    Publishers VARCHAR(255) NULL,
    Dop TEXT NULL,
    Del BOOLEAN NOT NULL DEFAULT 0,
    Creator INTEGER NULL,
    Editor INTEGER NULL,
    DateCreate DATETIME NULL DEFAULT (julianday('now', 'localtime') - 2415018.5),
    DateEdit DATETIME NULL
);
CREATE INDEX ix_hl_Books_ID_Category ON hl_Books (ID_Category);

CREATE TABLE hl_Audio (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    ID_TypeAudio INTEGER NULL,
    Solution VARCHAR(255) NULL,
    Dop TEXT NULL,
    category_id INTEGER NULL,
    Del BOOLEAN NOT NULL DEFAULT 0,
    Creator INTEGER NULL,
    Editor INTEGER NULL,
    DateCreate DATETIME NULL DEFAULT (julianday('now', 'localtime') - 2415018.5),
    DateEdit DATETIME NULL
);
CREATE INDEX ix_hl_Audio_ID_TypeAudio ON hl_Audio (ID_TypeAudio);
CREATE INDEX ix_hl_Audio_category_id ON hl_Audio (category_id);

CREATE TABLE hl_Video (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    ID_TypeVideo INTEGER NULL,
    Solution VARCHAR(255) NULL,
    Dop TEXT NULL,
    Category_id INTEGER NULL,
    Del BOOLEAN NOT NULL DEFAULT 0,
    Creator INTEGER NULL,
    Editor INTEGER NULL,
    DateCreate DATETIME NULL DEFAULT (julianday('now', 'localtime') - 2415018.5),
    DateEdit DATETIME NULL
);
CREATE INDEX ix_hl_Video_ID_TypeVideo ON hl_Video (ID_TypeVideo);
CREATE INDEX ix_hl_Video_Category_id ON hl_Video (Category_id);

CREATE TABLE hl_Other (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    ID_TypeOther INTEGER NULL,
    Name VARCHAR(255) NULL,
    Dop TEXT NULL,
    Del BOOLEAN NOT NULL DEFAULT 0,
    Creator INTEGER NULL,
    Editor INTEGER NULL,
    DateCreate DATETIME NULL DEFAULT (julianday('now', 'localtime') - 2415018.5),
    DateEdit DATETIME NULL
);
CREATE INDEX ix_hl_Other_ID_TypeOther ON hl_Other (ID_TypeOther);

-- Lending journal. Cat is the catalogue id of the item's table (2533 books, 2534 video,
-- 2535 audio, 2536 other); a row is open while DateFact is Null.
CREATE TABLE hl_Out (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    Cat INTEGER NULL,
    Object_ID INTEGER NULL,
    People_ID INTEGER NULL,
    DateOut DATETIME NULL,
    DatePlan DATETIME NULL,
    DateFact DATETIME NULL,
    Del BOOLEAN NOT NULL DEFAULT 0,
    Creator INTEGER NULL,
    Editor INTEGER NULL,
    DateCreate DATETIME NULL DEFAULT (julianday('now', 'localtime') - 2415018.5),
    DateEdit DATETIME NULL
);
-- Giving and taking back look for the open row of one item; the holder column for the
-- rows of one kind whose period contains now. The item journals read the holder of every
-- item at each refresh: these two answer it without reading the lending rows themselves
-- (the latest row of each item in period, then that row's borrower).
CREATE INDEX ix_hl_Out_Cat ON hl_Out (Cat, Object_ID, DateFact, Del, DateOut);
CREATE INDEX ix_hl_Out_Object_ID ON hl_Out (Object_ID, Cat, People_ID);
CREATE INDEX ix_hl_Out_People_ID ON hl_Out (People_ID);
CREATE INDEX ix_hl_Out_DateOut ON hl_Out (DateOut);
CREATE INDEX ix_hl_Out_DateFact ON hl_Out (DateFact);
-- An item is out at most once: one open (no DateFact), undeleted row per kind and item,
-- whichever window or user writes it.
CREATE UNIQUE INDEX ux_hl_Out_OpenItem ON hl_Out (Cat, Object_ID) WHERE DateFact IS NULL AND Del = 0;

-- ---------------------------------------------------------------------------------------
-- Change history: the earlier versions of items and people.
-- Same columns in the same order as the table, because versions are copied with
-- "insert ... select *" and shown with "union all" beside the current row. The id is not
-- a key here: one row keeps one id in every saved version (SQLite's rowid tells the
-- copies apart).
-- ---------------------------------------------------------------------------------------

CREATE TABLE hl_People_history (
    id INTEGER NOT NULL,
    FIO VARCHAR(100) NULL,
    Adress VARCHAR(255) NULL,
    Status INTEGER NULL,
    Del BOOLEAN NOT NULL DEFAULT 0,
    Creator INTEGER NULL,
    Editor INTEGER NULL,
    DateCreate DATETIME NULL,
    DateEdit DATETIME NULL
);
CREATE INDEX ix_hl_People_history_id ON hl_People_history (id);

CREATE TABLE hl_Books_history (
    id INTEGER NOT NULL,
    ID_Category INTEGER NULL,
    Name VARCHAR(255) NULL,
    Autor VARCHAR(100) NULL,
    Publishers VARCHAR(255) NULL,
    Dop TEXT NULL,
    Del BOOLEAN NOT NULL DEFAULT 0,
    Creator INTEGER NULL,
    Editor INTEGER NULL,
    DateCreate DATETIME NULL,
    DateEdit DATETIME NULL
);
CREATE INDEX ix_hl_Books_history_id ON hl_Books_history (id);

CREATE TABLE hl_Audio_history (
    id INTEGER NOT NULL,
    ID_TypeAudio INTEGER NULL,
    Solution VARCHAR(255) NULL,
    Dop TEXT NULL,
    category_id INTEGER NULL,
    Del BOOLEAN NOT NULL DEFAULT 0,
    Creator INTEGER NULL,
    Editor INTEGER NULL,
    DateCreate DATETIME NULL,
    DateEdit DATETIME NULL
);
CREATE INDEX ix_hl_Audio_history_id ON hl_Audio_history (id);

CREATE TABLE hl_Video_history (
    id INTEGER NOT NULL,
    ID_TypeVideo INTEGER NULL,
    Solution VARCHAR(255) NULL,
    Dop TEXT NULL,
    Category_id INTEGER NULL,
    Del BOOLEAN NOT NULL DEFAULT 0,
    Creator INTEGER NULL,
    Editor INTEGER NULL,
    DateCreate DATETIME NULL,
    DateEdit DATETIME NULL
);
CREATE INDEX ix_hl_Video_history_id ON hl_Video_history (id);

CREATE TABLE hl_Other_history (
    id INTEGER NOT NULL,
    ID_TypeOther INTEGER NULL,
    Name VARCHAR(255) NULL,
    Dop TEXT NULL,
    Del BOOLEAN NOT NULL DEFAULT 0,
    Creator INTEGER NULL,
    Editor INTEGER NULL,
    DateCreate DATETIME NULL,
    DateEdit DATETIME NULL
);
CREATE INDEX ix_hl_Other_history_id ON hl_Other_history (id);
