-- The server logins of the catalogue's users are members of lumbrel_users, which reads and
-- writes every table of the catalogue and draws its ids:
--   CREATE ROLE anna LOGIN PASSWORD '...' IN ROLE lumbrel_users;
-- and a _users row with Login 'anna' makes her a user of the catalogue.
DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'lumbrel_users') THEN
    CREATE ROLE lumbrel_users NOLOGIN;
  END IF;
  EXECUTE format('GRANT USAGE ON SCHEMA %I TO lumbrel_users', current_schema());
  EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %I TO lumbrel_users',
                 current_schema());
  EXECUTE format('GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA %I TO lumbrel_users',
                 current_schema());
END $$;
