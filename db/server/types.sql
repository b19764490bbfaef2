-- The declared types of the server schema. The program reads a column's field type from its
-- declared type: yesno is a boolean kept as -1/0 (so the texts compare it as written),
-- datetime a day number counted from 1899-12-30 (so the texts' day arithmetic gives the
-- same numbers as on the embedded file), currency a fixed-point amount.
CREATE DOMAIN yesno AS smallint;
CREATE DOMAIN datetime AS double precision;
CREATE DOMAIN currency AS numeric(19, 4);

-- Day numbers read as timestamps, for other tools (the views of the schema use it).
CREATE FUNCTION day_number_timestamp(d double precision) RETURNS timestamp
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN trunc(d) BETWEEN -657434 AND 2958465
    THEN (date '1899-12-30' + trunc(d)::integer)
         + round(abs(d - trunc(d)) * 86400000) * interval '1 millisecond' END $$;

-- The current local time as a day number (the session's time zone is the user's).
CREATE FUNCTION day_number_now() RETURNS double precision
LANGUAGE sql STABLE AS $$
  SELECT (localtimestamp::date - date '1899-12-30')
         + extract(epoch FROM localtimestamp - localtimestamp::date)::double precision / 86400 $$;
