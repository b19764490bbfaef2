-- The catalogue search on the server reads each item table and the people through the
-- expression below (the program's ServerSearchWords, letter for letter): the words of a row's
-- texts, Latin accents dropped, letter case ignored in every alphabet. These indexes make it
-- quick; the server keeps them current, deleted rows (Del <> 0) stay out of them.
CREATE INDEX hl_books_search ON hl_books USING gin (to_tsvector('simple', regexp_replace(
  normalize(regexp_replace(normalize(coalesce(name, '') || ' ' || coalesce(autor, '') || ' ' || coalesce(publishers, '') || ' ' || coalesce(dop, ''), NFD),
    '([A-Za-z])[\u0300-\u036f]+', '\1', 'g'), NFC), '[^[:alnum:]]+', ' ', 'g')))
  WHERE del = 0;
CREATE INDEX hl_audio_search ON hl_audio USING gin (to_tsvector('simple', regexp_replace(
  normalize(regexp_replace(normalize(coalesce(solution, '') || ' ' || coalesce(dop, ''), NFD),
    '([A-Za-z])[\u0300-\u036f]+', '\1', 'g'), NFC), '[^[:alnum:]]+', ' ', 'g')))
  WHERE del = 0;
CREATE INDEX hl_video_search ON hl_video USING gin (to_tsvector('simple', regexp_replace(
  normalize(regexp_replace(normalize(coalesce(solution, '') || ' ' || coalesce(dop, ''), NFD),
    '([A-Za-z])[\u0300-\u036f]+', '\1', 'g'), NFC), '[^[:alnum:]]+', ' ', 'g')))
  WHERE del = 0;
CREATE INDEX hl_other_search ON hl_other USING gin (to_tsvector('simple', regexp_replace(
  normalize(regexp_replace(normalize(coalesce(name, '') || ' ' || coalesce(dop, ''), NFD),
    '([A-Za-z])[\u0300-\u036f]+', '\1', 'g'), NFC), '[^[:alnum:]]+', ' ', 'g')))
  WHERE del = 0;
CREATE INDEX hl_people_search ON hl_people USING gin (to_tsvector('simple', regexp_replace(
  normalize(regexp_replace(normalize(coalesce(fio, '') || ' ' || coalesce(adress, ''), NFD),
    '([A-Za-z])[\u0300-\u036f]+', '\1', 'g'), NFC), '[^[:alnum:]]+', ' ', 'g')))
  WHERE del = 0;
