-- The account a session is bound to. lectern-server checks the password, then
-- switches its session connection to the role lectern_teacher (subject to the
-- row-level policies of 90_policies.sql) and sets lectern.staff_id,
-- lectern.org_id and lectern.school_id before the client's first statement.
-- Clients run only catalogue statements, none of which sets them.

create or replace function lectern_access.setting_id(p_name text)
returns bigint language sql stable as $$
    select nullif(current_setting(p_name, true), '')::bigint;
$$;

create or replace function lectern_access.staff_id()
returns bigint language sql stable as $$
    select lectern_access.setting_id('lectern.staff_id');
$$;

create or replace function lectern_access.org_id()
returns bigint language sql stable as $$
    select lectern_access.setting_id('lectern.org_id');
$$;

create or replace function lectern_access.school_id()
returns bigint language sql stable as $$
    select lectern_access.setting_id('lectern.school_id');
$$;

-- Rows that belong to an account: any account's for the database owner's own
-- tools (no session identity), else only the session's.
create or replace function lectern_access.is_session_user(p_staffid bigint)
returns boolean language sql stable as $$
    select lectern_access.staff_id() is null or p_staffid = lectern_access.staff_id();
$$;

-- The account a sign-in names, which must be the session's own.
create or replace function lectern_access.signed_in_user(p_loginuser text)
returns bigint language plpgsql stable as $$
declare
    v_named bigint := common.getuseridfromloginstr(p_loginuser);
begin
    if v_named is null or not lectern_access.is_session_user(v_named) then
        raise exception using message = 'ORA-20001: 用户不存在或已停用：' || coalesce(p_loginuser, '');
    end if;
    return v_named;
end $$;

-- A bcrypt hash of the cost new passwords get, checked against when a logon
-- names no account.
create or replace function lectern_access.unknown_account_hash()
returns text language sql immutable as $$
    select '$2a$10$9Ku51MCOX9yaXm0lmHknZOaxta2s2DzEm427KLg1KZlyR5If/uoYO'::text;
$$;
