-- Kestrune backend: accounts, cloud saves, the leaderboard, public rooms and punch requests,
-- as SQL functions named tlm_* that the game calls as POST /rest/v1/rpc/<name> with a JSON
-- object of named parameters.
--
-- The same file loads into the throw-away local cluster of server/local-backend.sh (answered
-- by server/gateway) and, unchanged, into a hosted PostgreSQL whose REST layer exposes the
-- functions of schema "public" to a role "anon". Loading it again over itself is harmless.
--
-- Layout: the data lives in schema "tlm", which the anonymous role cannot see; the tlm_*
-- functions in "public" run as their owner (SECURITY DEFINER) with an empty search_path and
-- are the only things "anon" may execute. Password hashing and random tokens come from
-- pgcrypto in schema "extensions".
--
-- Answers the game reads (any other member is ignored by it):
--   tlm_register, tlm_login, tlm_resume  {"ok":true,"token","username","blob"} | {"ok":false,"err"}
--   tlm_save                             nothing (refused: an error, HTTP 400)
--   tlm_leaderboard                      [{"username","level","kills","wins"}, ...]
--   tlm_rooms_list                       {"ok":true,"rooms":[...]} | {"ok":false}
--   tlm_room_publish, tlm_room_close     nothing
--   tlm_room_poll                        {"ok":bool,"punch":[{"ip","port"}, ...]}
--   tlm_punch                            nothing
-- Texts in "err" are shown to the player as they stand. "oturum" means the session token is
-- not (or no longer) valid; the game then forgets it.

CREATE SCHEMA IF NOT EXISTS extensions;
CREATE EXTENSION IF NOT EXISTS pgcrypto WITH SCHEMA extensions;

DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = 'anon') THEN
    CREATE ROLE anon NOLOGIN;
  END IF;
END
$$;

CREATE SCHEMA IF NOT EXISTS tlm;
REVOKE ALL ON SCHEMA tlm FROM PUBLIC;

-- Accounts and their cloud save. Names are unique without regard to letter case; the
-- spelling given at registration is the one the game shows.
CREATE TABLE IF NOT EXISTS tlm.users (
  id         bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  username   text        NOT NULL,
  pass_hash  text        NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now(),
  blob       text        NOT NULL DEFAULT '',
  level      integer     NOT NULL DEFAULT 1,
  xp         bigint      NOT NULL DEFAULT 0,
  kills      bigint      NOT NULL DEFAULT 0,
  wins       bigint      NOT NULL DEFAULT 0,
  saved_at   timestamptz
);
CREATE UNIQUE INDEX IF NOT EXISTS users_name_key ON tlm.users (lower(username));
CREATE INDEX IF NOT EXISTS users_board ON tlm.users (xp DESC, kills DESC, id) WHERE saved_at IS NOT NULL;

-- Sessions: only the SHA-256 of each token is kept, so a copy of the table signs nobody in.
CREATE TABLE IF NOT EXISTS tlm.sessions (
  token_hash bytea       PRIMARY KEY,
  user_id    bigint      NOT NULL REFERENCES tlm.users (id) ON DELETE CASCADE,
  created_at timestamptz NOT NULL DEFAULT now(),
  expires_at timestamptz NOT NULL
);
CREATE INDEX IF NOT EXISTS sessions_user ON tlm.sessions (user_id, created_at);
CREATE INDEX IF NOT EXISTS sessions_expiry ON tlm.sessions (expires_at);

-- Rooms and punch requests live for seconds and are rewritten by every poll: they skip the
-- write-ahead log (a crash empties them; hosts publish again when they next open a room),
-- so a poll or a punch request never waits for the disk. One room per account; no index on
-- last_poll, so the poll's update stays in place.
CREATE UNLOGGED TABLE IF NOT EXISTS tlm.rooms (
  id          uuid        PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id     bigint      NOT NULL UNIQUE REFERENCES tlm.users (id) ON DELETE CASCADE,
  name        text        NOT NULL,
  map         integer     NOT NULL,
  humans      integer     NOT NULL,
  max_players integer     NOT NULL,
  kill_limit  integer     NOT NULL,
  mode        integer     NOT NULL,
  locked      boolean     NOT NULL,
  ip          text        NOT NULL,
  port        integer     NOT NULL,
  lan         text,
  relay       text,
  rid         bigint      NOT NULL DEFAULT 0,
  created_at  timestamptz NOT NULL DEFAULT now(),
  last_poll   timestamptz NOT NULL DEFAULT now()
) WITH (fillfactor = 70);

CREATE UNLOGGED TABLE IF NOT EXISTS tlm.punches (
  id         bigint      GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  room_id    uuid        NOT NULL REFERENCES tlm.rooms (id) ON DELETE CASCADE,
  ip         text        NOT NULL,
  port       integer     NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX IF NOT EXISTS punches_room ON tlm.punches (room_id, id);

-- Counters for throttling: hits of one kind (login failures per name or per address,
-- registrations per address, punch requests per account) within a fixed window.
CREATE UNLOGGED TABLE IF NOT EXISTS tlm.throttle (
  kind         text        NOT NULL,
  key          text        NOT NULL,
  window_start timestamptz NOT NULL,
  hits         integer     NOT NULL,
  PRIMARY KEY (kind, key)
);
CREATE INDEX IF NOT EXISTS throttle_age ON tlm.throttle (window_start);

-- Helpers (schema tlm: not reachable by anon) -------------------------------------------

-- The level of an experience total, as the game counts it: 100 for the first level, 40 more
-- for each next one, 60 at most.
CREATE OR REPLACE FUNCTION tlm.level_from_xp(p_xp bigint) RETURNS integer
LANGUAGE plpgsql IMMUTABLE SET search_path = '' AS $$
DECLARE
  v_level integer := 1;
  v_step  bigint  := 100;
  v_xp    bigint  := greatest(coalesce(p_xp, 0), 0);
BEGIN
  WHILE v_level < 60 AND v_xp >= v_step LOOP
    v_xp := v_xp - v_step;
    v_step := v_step + 40;
    v_level := v_level + 1;
  END LOOP;
  RETURN v_level;
END
$$;

-- The caller's address. The gateway (and the hosted REST layer) put it into the request
-- headers; the last x-forwarded-for entry is the one added by the nearest proxy, which the
-- client cannot choose.
CREATE OR REPLACE FUNCTION tlm.client_addr() RETURNS text
LANGUAGE plpgsql STABLE SET search_path = '' AS $$
DECLARE
  v_headers text := current_setting('request.headers', true);
  v_xff     text;
BEGIN
  IF v_headers IS NULL OR v_headers = '' THEN
    RETURN 'unknown';
  END IF;
  BEGIN
    v_xff := v_headers::json ->> 'x-forwarded-for';
  EXCEPTION WHEN others THEN
    RETURN 'unknown';
  END;
  v_xff := btrim(reverse(split_part(reverse(coalesce(v_xff, '')), ',', 1)));
  RETURN CASE WHEN v_xff = '' THEN 'unknown' ELSE left(v_xff, 64) END;
END
$$;

-- True while a counter is at or past its limit inside its window (nothing is counted).
CREATE OR REPLACE FUNCTION tlm.throttled(p_kind text, p_key text, p_max integer, p_window interval)
RETURNS boolean LANGUAGE sql STABLE SET search_path = '' AS $$
  SELECT EXISTS (SELECT 1 FROM tlm.throttle
                 WHERE kind = p_kind AND key = p_key AND hits >= p_max
                   AND window_start > now() - p_window)
$$;

-- Counts one hit; false once the count within the window passes the limit.
CREATE OR REPLACE FUNCTION tlm.throttle_hit(p_kind text, p_key text, p_max integer, p_window interval)
RETURNS boolean LANGUAGE plpgsql SET search_path = '' AS $$
DECLARE
  v_hits integer;
BEGIN
  INSERT INTO tlm.throttle AS t (kind, key, window_start, hits)
  VALUES (p_kind, p_key, now(), 1)
  ON CONFLICT (kind, key) DO UPDATE SET
    hits = CASE WHEN t.window_start <= now() - p_window THEN 1 ELSE t.hits + 1 END,
    window_start = CASE WHEN t.window_start <= now() - p_window THEN now() ELSE t.window_start END
  RETURNING hits INTO v_hits;
  RETURN v_hits <= p_max;
END
$$;

-- The account of a valid, unexpired session token, or NULL. (PL/pgSQL keeps the plan of its
-- query for the connection; a SQL function would be planned again in every transaction.)
CREATE OR REPLACE FUNCTION tlm.session_user_id(p_token text) RETURNS bigint
LANGUAGE plpgsql STABLE SET search_path = '' AS $$
DECLARE
  v_id bigint;
BEGIN
  IF p_token IS NULL OR length(p_token) > 128 THEN
    RETURN NULL;
  END IF;
  SELECT s.user_id INTO v_id FROM tlm.sessions s
  WHERE s.token_hash = sha256(convert_to(p_token, 'UTF8')) AND s.expires_at > now();
  RETURN v_id;
END
$$;

-- A new session for an account: 32 random bytes as hex, valid for 30 days. An account keeps
-- its ten newest sessions; expired ones of anybody are removed on the way.
CREATE OR REPLACE FUNCTION tlm.new_session(p_user bigint) RETURNS text
LANGUAGE plpgsql SET search_path = '' AS $$
DECLARE
  v_token text := encode(extensions.gen_random_bytes(32), 'hex');
BEGIN
  INSERT INTO tlm.sessions (token_hash, user_id, expires_at)
  VALUES (sha256(convert_to(v_token, 'UTF8')), p_user, now() + interval '30 days');
  DELETE FROM tlm.sessions
  WHERE token_hash IN (SELECT token_hash FROM tlm.sessions WHERE user_id = p_user
                       ORDER BY created_at DESC OFFSET 10);
  DELETE FROM tlm.sessions WHERE expires_at <= now();
  RETURN v_token;
END
$$;

-- A signed-in answer.
CREATE OR REPLACE FUNCTION tlm.auth_ok(p_user bigint, p_token text) RETURNS json
LANGUAGE sql STABLE SET search_path = '' AS $$
  SELECT json_build_object('ok', true, 'token', p_token, 'username', u.username, 'blob', u.blob)
  FROM tlm.users u WHERE u.id = p_user
$$;

CREATE OR REPLACE FUNCTION tlm.is_ipv4(p text) RETURNS boolean
LANGUAGE sql IMMUTABLE SET search_path = '' AS $$
  SELECT p IS NOT NULL
     AND p ~ '^(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])(\.(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])){3}$'
$$;

-- Accounts ---------------------------------------------------------------------------------

CREATE OR REPLACE FUNCTION public.tlm_register(p_user text, p_pass text) RETURNS json
LANGUAGE plpgsql SECURITY DEFINER SET search_path = '' AS $$
DECLARE
  v_id bigint;
BEGIN
  IF p_user IS NULL OR p_user !~ '^[A-Za-z0-9_]{3,15}$' THEN
    RETURN json_build_object('ok', false, 'err', 'Kullanıcı adı 3-15 karakter olmalı (harf, rakam, _)');
  END IF;
  IF p_pass IS NULL OR char_length(p_pass) < 4 THEN
    RETURN json_build_object('ok', false, 'err', 'Şifre en az 4 karakter olmalı');
  END IF;
  -- bcrypt reads 72 bytes; a longer password would be cut without a word.
  IF octet_length(p_pass) > 72 THEN
    RETURN json_build_object('ok', false, 'err', 'Şifre en fazla 72 bayt olabilir');
  END IF;
  IF NOT tlm.throttle_hit('register', tlm.client_addr(), 10, interval '1 hour') THEN
    RETURN json_build_object('ok', false, 'err', 'Çok fazla hesap açıldı, biraz sonra tekrar dene');
  END IF;
  INSERT INTO tlm.users (username, pass_hash)
  VALUES (p_user, extensions.crypt(p_pass, extensions.gen_salt('bf', 10)))
  ON CONFLICT ((lower(username))) DO NOTHING
  RETURNING id INTO v_id;
  IF v_id IS NULL THEN
    RETURN json_build_object('ok', false, 'err', 'Bu kullanıcı adı alınmış');
  END IF;
  RETURN tlm.auth_ok(v_id, tlm.new_session(v_id));
END
$$;

-- Unknown name, wrong password and too many failures get the same answer, after the same
-- bcrypt work, so the answer tells nothing about which names exist. Failures are counted per
-- name (5 in 15 minutes) and per address (30 in 15 minutes); past either limit the password
-- is not even checked until the window has passed.
CREATE OR REPLACE FUNCTION public.tlm_login(p_user text, p_pass text) RETURNS json
LANGUAGE plpgsql SECURITY DEFINER SET search_path = '' AS $$
DECLARE
  k_fail   constant text := 'Kullanıcı adı veya şifre hatalı (çok deneme olduysa biraz bekle)';
  v_addr   text := tlm.client_addr();
  v_name   text := lower(left(coalesce(p_user, ''), 32));
  v_id     bigint;
  v_hash   text;
  v_locked boolean;
BEGIN
  v_locked := tlm.throttled('login_user', v_name, 5, interval '15 minutes')
           OR tlm.throttled('login_addr', v_addr, 30, interval '15 minutes');
  IF NOT v_locked AND p_pass IS NOT NULL THEN
    SELECT id, pass_hash INTO v_id, v_hash FROM tlm.users WHERE lower(username) = v_name;
  END IF;
  -- The same work when the name is unknown: a hash of the same cost on a fixed salt.
  IF v_hash IS NULL OR octet_length(p_pass) > 72 THEN
    PERFORM extensions.crypt(coalesce(p_pass, ''), '$2a$10$Kestrune0LoginPadding0');
  ELSIF extensions.crypt(p_pass, v_hash) = v_hash THEN
    DELETE FROM tlm.throttle WHERE kind = 'login_user' AND key = v_name;
    RETURN tlm.auth_ok(v_id, tlm.new_session(v_id));
  END IF;
  IF NOT v_locked THEN
    PERFORM tlm.throttle_hit('login_user', v_name, 5, interval '15 minutes');
    PERFORM tlm.throttle_hit('login_addr', v_addr, 30, interval '15 minutes');
    -- Now and then, counters whose windows have all passed are dropped.
    IF random() < 0.02 THEN
      DELETE FROM tlm.throttle WHERE window_start < now() - interval '1 hour';
    END IF;
  END IF;
  RETURN json_build_object('ok', false, 'err', k_fail);
END
$$;

-- A saved session: the same token again, valid for another 30 days from now.
CREATE OR REPLACE FUNCTION public.tlm_resume(p_token text) RETURNS json
LANGUAGE plpgsql SECURITY DEFINER SET search_path = '' AS $$
DECLARE
  v_id bigint := tlm.session_user_id(p_token);
BEGIN
  IF v_id IS NULL THEN
    RETURN json_build_object('ok', false, 'err', 'oturum');
  END IF;
  UPDATE tlm.sessions SET expires_at = now() + interval '30 days'
  WHERE token_hash = sha256(convert_to(p_token, 'UTF8'));
  RETURN tlm.auth_ok(v_id, p_token);
END
$$;

-- Cloud save ------------------------------------------------------------------------------

-- The blob is the profile file in Base64: 37 to 4096 bytes beginning with "TLMP". The level
-- on the leaderboard is worked out from the experience sent, not taken from p_level.
CREATE OR REPLACE FUNCTION public.tlm_save(p_token text, p_blob text, p_level integer,
                                           p_xp bigint, p_kills bigint, p_wins bigint)
RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path = '' AS $$
DECLARE
  v_id    bigint := tlm.session_user_id(p_token);
  v_bytes bytea;
BEGIN
  IF v_id IS NULL THEN
    RAISE EXCEPTION 'oturum';
  END IF;
  IF p_blob IS NULL OR length(p_blob) > 5464 OR length(p_blob) % 4 <> 0
     OR p_blob !~ '^[A-Za-z0-9+/]*={0,2}$' THEN
    RAISE EXCEPTION 'kayit gecersiz';
  END IF;
  v_bytes := decode(p_blob, 'base64');
  IF octet_length(v_bytes) NOT BETWEEN 37 AND 4096
     OR substring(v_bytes FROM 1 FOR 4) <> '\x544c4d50'::bytea THEN
    RAISE EXCEPTION 'kayit gecersiz';
  END IF;
  IF p_xp IS NULL OR p_kills IS NULL OR p_wins IS NULL
     OR p_xp NOT BETWEEN 0 AND 4294967295 OR p_kills NOT BETWEEN 0 AND 4294967295
     OR p_wins NOT BETWEEN 0 AND 4294967295 THEN
    RAISE EXCEPTION 'deger gecersiz';
  END IF;
  UPDATE tlm.users
  SET blob = p_blob, xp = p_xp, level = tlm.level_from_xp(p_xp), kills = p_kills, wins = p_wins,
      saved_at = now()
  WHERE id = v_id;
END
$$;

-- The 50 accounts with the most experience that have saved at least once.
CREATE OR REPLACE FUNCTION public.tlm_leaderboard() RETURNS json
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = '' AS $$
  SELECT coalesce(json_agg(json_build_object('username', t.username, 'level', t.level,
                                             'kills', t.kills, 'wins', t.wins)
                           ORDER BY t.xp DESC, t.kills DESC, t.id), '[]'::json)
  FROM (SELECT id, username, level, xp, kills, wins FROM tlm.users
        WHERE saved_at IS NOT NULL ORDER BY xp DESC, kills DESC, id LIMIT 50) t
$$;

-- Rooms -----------------------------------------------------------------------------------

-- Rooms whose host polled within the last 10 seconds, most players first, at most 100.
CREATE OR REPLACE FUNCTION public.tlm_rooms_list(p_token text) RETURNS json
LANGUAGE plpgsql SECURITY DEFINER SET search_path = '' AS $$
DECLARE
  v_rooms json;
BEGIN
  IF tlm.session_user_id(p_token) IS NULL THEN
    RETURN json_build_object('ok', false, 'err', 'oturum');
  END IF;
  DELETE FROM tlm.rooms WHERE last_poll < now() - interval '2 minutes';
  SELECT coalesce(json_agg(json_build_object(
           'id', r.id::text, 'name', r.name, 'host', u.username, 'map', r.map,
           'humans', r.humans, 'max', r.max_players, 'kill_limit', r.kill_limit,
           'mode', r.mode, 'locked', r.locked, 'rid', r.rid, 'lan', r.lan, 'relay', r.relay,
           'ip', r.ip, 'port', r.port)
         ORDER BY r.humans DESC, r.created_at), '[]'::json)
  INTO v_rooms
  FROM (SELECT * FROM tlm.rooms WHERE last_poll > now() - interval '10 seconds'
        ORDER BY humans DESC, created_at LIMIT 100) r
  JOIN tlm.users u ON u.id = r.user_id;
  RETURN json_build_object('ok', true, 'rooms', v_rooms);
END
$$;

-- Publishing again replaces the account's room (same id, so punch requests already on their
-- way still find it). A room needs a public address or a relay to be joinable.
CREATE OR REPLACE FUNCTION public.tlm_room_publish(
  p_token text, p_name text, p_map integer, p_humans integer, p_max integer,
  p_kill_limit integer, p_ip text, p_port integer, p_mode integer, p_locked boolean,
  p_lan text DEFAULT NULL, p_relay text DEFAULT NULL, p_rid bigint DEFAULT NULL)
RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path = '' AS $$
DECLARE
  v_id bigint := tlm.session_user_id(p_token);
BEGIN
  IF v_id IS NULL THEN
    RAISE EXCEPTION 'oturum';
  END IF;
  IF p_name IS NULL OR char_length(p_name) > 32 OR p_name ~ '[[:cntrl:]]'
     OR p_map IS NULL OR p_map NOT BETWEEN 0 AND 8
     OR p_humans IS NULL OR p_humans NOT BETWEEN 0 AND 32
     OR p_max IS NULL OR p_max NOT BETWEEN 1 AND 32
     OR p_kill_limit IS NULL OR p_kill_limit NOT BETWEEN 0 AND 1000
     OR p_mode IS NULL OR p_mode NOT BETWEEN 0 AND 3
     OR p_locked IS NULL
     OR NOT tlm.is_ipv4(p_ip) OR p_port IS NULL OR p_port NOT BETWEEN 0 AND 65535
     OR (p_lan IS NOT NULL AND NOT tlm.is_ipv4(p_lan))
     OR (p_relay IS NOT NULL AND (char_length(p_relay) > 47
                                  OR p_relay !~ '^[A-Za-z0-9.-]+(:[0-9]{1,5})?$'))
     OR (p_rid IS NOT NULL AND p_rid NOT BETWEEN 0 AND 4294967295) THEN
    RAISE EXCEPTION 'oda gecersiz';
  END IF;
  IF (p_ip = '0.0.0.0' OR p_port = 0) AND (p_relay IS NULL OR coalesce(p_rid, 0) = 0) THEN
    RAISE EXCEPTION 'oda adresi yok';
  END IF;
  DELETE FROM tlm.rooms WHERE last_poll < now() - interval '2 minutes';
  INSERT INTO tlm.rooms AS r (user_id, name, map, humans, max_players, kill_limit, mode, locked,
                              ip, port, lan, relay, rid)
  VALUES (v_id, p_name, p_map, p_humans, p_max, p_kill_limit, p_mode, p_locked,
          p_ip, p_port, p_lan, p_relay, coalesce(p_rid, 0))
  ON CONFLICT (user_id) DO UPDATE SET
    name = excluded.name, map = excluded.map, humans = excluded.humans,
    max_players = excluded.max_players, kill_limit = excluded.kill_limit, mode = excluded.mode,
    locked = excluded.locked, ip = excluded.ip, port = excluded.port, lan = excluded.lan,
    relay = excluded.relay, rid = excluded.rid, last_poll = now();
END
$$;

-- The host's keep-alive: records the player count and hands over, once each, up to 16
-- punch requests made within the last 10 seconds.
CREATE OR REPLACE FUNCTION public.tlm_room_poll(p_token text, p_humans integer) RETURNS json
LANGUAGE plpgsql SECURITY DEFINER SET search_path = '' AS $$
DECLARE
  v_room  uuid;
  v_punch json;
BEGIN
  IF p_humans IS NULL OR p_humans NOT BETWEEN 0 AND 32 THEN
    RAISE EXCEPTION 'deger gecersiz';
  END IF;
  -- Every host runs this every 0.8 s: one statement finds the session and keeps the room
  -- alive, and the punch requests are only looked at when there are any.
  UPDATE tlm.rooms r SET last_poll = now(), humans = p_humans
  FROM tlm.sessions s
  WHERE length(p_token) <= 128 AND s.token_hash = sha256(convert_to(p_token, 'UTF8'))
    AND s.expires_at > now() AND r.user_id = s.user_id
  RETURNING r.id INTO v_room;
  IF v_room IS NULL THEN
    IF tlm.session_user_id(p_token) IS NULL THEN
      RAISE EXCEPTION 'oturum';
    END IF;
    RETURN json_build_object('ok', false, 'punch', '[]'::json);
  END IF;
  IF NOT EXISTS (SELECT 1 FROM tlm.punches WHERE room_id = v_room) THEN
    RETURN json_build_object('ok', true, 'punch', '[]'::json);
  END IF;
  WITH taken AS (
    DELETE FROM tlm.punches
    WHERE id IN (SELECT id FROM tlm.punches
                 WHERE room_id = v_room AND created_at > now() - interval '10 seconds'
                 ORDER BY id LIMIT 16)
    RETURNING id, ip, port)
  SELECT coalesce(json_agg(json_build_object('ip', ip, 'port', port) ORDER BY id), '[]'::json)
  INTO v_punch FROM taken;
  RETURN json_build_object('ok', true, 'punch', v_punch);
END
$$;

CREATE OR REPLACE FUNCTION public.tlm_room_close(p_token text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = '' AS $$
DECLARE
  v_id bigint := tlm.session_user_id(p_token);
BEGIN
  IF v_id IS NULL THEN
    RAISE EXCEPTION 'oturum';
  END IF;
  DELETE FROM tlm.rooms WHERE user_id = v_id;
END
$$;

-- A joining player asks the host of a listed room to open its NAT towards ip:port. At most
-- 20 requests a minute per account and 16 waiting per room; a request older than 10 seconds
-- is dropped, and the same address waits only once per room.
CREATE OR REPLACE FUNCTION public.tlm_punch(p_token text, p_room text, p_ip text, p_port integer)
RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path = '' AS $$
DECLARE
  v_id   bigint := tlm.session_user_id(p_token);
  v_room uuid;
BEGIN
  IF v_id IS NULL THEN
    RAISE EXCEPTION 'oturum';
  END IF;
  IF p_room IS NULL OR p_room !~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$'
     OR NOT tlm.is_ipv4(p_ip) OR p_port IS NULL OR p_port NOT BETWEEN 1 AND 65535 THEN
    RAISE EXCEPTION 'istek gecersiz';
  END IF;
  IF NOT tlm.throttle_hit('punch', v_id::text, 20, interval '1 minute') THEN
    RAISE EXCEPTION 'cok fazla istek';
  END IF;
  -- The room row is locked so that two requests cannot both take the 16th place.
  SELECT id INTO v_room FROM tlm.rooms
  WHERE id = p_room::uuid AND last_poll > now() - interval '10 seconds'
  FOR NO KEY UPDATE;
  IF v_room IS NULL THEN
    RAISE EXCEPTION 'oda yok';
  END IF;
  DELETE FROM tlm.punches WHERE room_id = v_room AND created_at <= now() - interval '10 seconds';
  IF EXISTS (SELECT 1 FROM tlm.punches WHERE room_id = v_room AND ip = p_ip AND port = p_port) THEN
    RETURN;
  END IF;
  IF (SELECT count(*) FROM tlm.punches WHERE room_id = v_room) >= 16 THEN
    RAISE EXCEPTION 'oda dolu';
  END IF;
  INSERT INTO tlm.punches (room_id, ip, port) VALUES (v_room, p_ip, p_port);
END
$$;

-- Rights: nothing in schema tlm for anybody but the owner; the tlm_* functions for anon.
REVOKE ALL ON ALL TABLES IN SCHEMA tlm FROM PUBLIC, anon;
REVOKE ALL ON ALL FUNCTIONS IN SCHEMA tlm FROM PUBLIC, anon;
DO $$
DECLARE
  f regprocedure;
BEGIN
  FOR f IN SELECT p.oid::regprocedure FROM pg_catalog.pg_proc p
           JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace
           WHERE n.nspname = 'public' AND p.proname LIKE 'tlm\_%' LOOP
    EXECUTE format('REVOKE ALL ON FUNCTION %s FROM PUBLIC', f);
    EXECUTE format('GRANT EXECUTE ON FUNCTION %s TO anon', f);
  END LOOP;
END
$$;

-- A hosted REST layer re-reads the functions it exposes; without a listener this does nothing.
NOTIFY pgrst, 'reload schema';
