-- The server functions the texts call. A server login is a user of the catalogue through
-- _users.Login (letter case ignored); the server itself has checked the password.

-- The users the session's login may act as: every user for an administrator, otherwise the
-- login's own row. The user chooser lists only these, so it cannot make anyone someone else.
CREATE FUNCTION _GetUsers() RETURNS TABLE (id integer)
LANGUAGE sql STABLE AS $$
  SELECT u.id FROM _users AS u
  WHERE u.Del = 0
    AND (lower(u.Login) = lower(session_user)
         OR EXISTS (SELECT 1 FROM _users AS a
                    WHERE lower(a.Login) = lower(session_user) AND a.Del = 0 AND a.IsAdmin <> 0))
$$;

-- A user's level on a catalogue object: _Right_Objects.Level, full right (2) without a row.
CREATE FUNCTION _GetRightForObject(object_id bigint, user_id bigint) RETURNS integer
LANGUAGE sql STABLE AS $$
  SELECT coalesce((SELECT r.Level FROM _Right_Objects AS r
                   WHERE r.object_id = $1 AND r.user_id = $2), 2)
$$;

-- The rows of a named rights object a restricted user may see.
CREATE FUNCTION _GetRightRows(name text, user_id bigint) RETURNS TABLE (id integer)
LANGUAGE sql STABLE AS $$
  SELECT rr.row_id FROM _Right_Rows AS rr
  JOIN _objects AS o ON o.id = rr.object_id
  WHERE o.Name = $1 AND rr.user_id = $2
$$;
