-- For other tools: beside every table with day-number columns, a view <table>_dates with
-- those columns as timestamps and every other column as it is.
DO $$
DECLARE
  r record;
  cols text;
BEGIN
  FOR r IN
    SELECT c.oid, c.relname FROM pg_class AS c
    JOIN pg_namespace AS n ON n.oid = c.relnamespace
    WHERE c.relkind = 'r' AND n.nspname = current_schema()
      AND EXISTS (SELECT 1 FROM pg_attribute AS a JOIN pg_type AS t ON t.oid = a.atttypid
                  WHERE a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped
                    AND t.typname = 'datetime')
  LOOP
    SELECT string_agg(CASE WHEN t.typname = 'datetime'
                           THEN format('day_number_timestamp(%I) AS %I', a.attname, a.attname)
                           ELSE quote_ident(a.attname) END, ', ' ORDER BY a.attnum)
      INTO cols
      FROM pg_attribute AS a JOIN pg_type AS t ON t.oid = a.atttypid
      WHERE a.attrelid = r.oid AND a.attnum > 0 AND NOT a.attisdropped;
    EXECUTE format('CREATE VIEW %I AS SELECT %s FROM %I', r.relname || '_dates', cols, r.relname);
  END LOOP;
END $$;
