-- Keys as on the embedded file: a new row's id is larger than any id its table ever held,
-- also after rows were written with ids of their own (loaded catalogues, imports). Every
-- serial id keeps its sequence ahead of the ids written, and the sequences start after the
-- ids loaded so far.
CREATE FUNCTION keep_key_sequence_ahead() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  seq text := pg_get_serial_sequence(quote_ident(TG_TABLE_SCHEMA) || '.' || quote_ident(TG_TABLE_NAME), 'id');
  last bigint;
  called boolean;
BEGIN
  IF seq IS NULL OR NEW.id IS NULL THEN
    RETURN NEW;
  END IF;
  EXECUTE 'SELECT last_value, is_called FROM ' || seq INTO last, called;
  IF NEW.id > last OR (NEW.id = last AND NOT called) THEN
    PERFORM setval(seq, NEW.id, true);
  END IF;
  RETURN NEW;
END $$;

DO $$
DECLARE
  r record;
  seq text;
BEGIN
  FOR r IN
    SELECT c.relname FROM pg_class AS c
    JOIN pg_namespace AS n ON n.oid = c.relnamespace
    WHERE c.relkind = 'r' AND n.nspname = current_schema()
      AND EXISTS (SELECT 1 FROM pg_attribute AS a
                  WHERE a.attrelid = c.oid AND a.attname = 'id' AND NOT a.attisdropped)
  LOOP
    seq := pg_get_serial_sequence(quote_ident(r.relname), 'id');
    CONTINUE WHEN seq IS NULL;
    EXECUTE format('SELECT setval(%L, coalesce((SELECT max(id) FROM %I), 0) + 1, false)',
                   seq, r.relname);
    EXECUTE format('CREATE TRIGGER keep_key_ahead BEFORE INSERT ON %I FOR EACH ROW '
                   'EXECUTE FUNCTION keep_key_sequence_ahead()', r.relname);
  END LOOP;
END $$;
