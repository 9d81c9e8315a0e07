-- Accounts, organisations, settings, logs, code counters and small text helpers.

-- A login string is a user name, optionally followed by '@[' company code ']'
-- (the form the client shows after a refresh). The company code decides
-- between equal user names of different owner units.
create or replace function common.getuseridfromloginstr(p_loginstr text)
returns bigint language plpgsql stable as $$
declare
    v_name    text := btrim(p_loginstr);
    v_company text;
    v_at      integer := position('@[' in v_name);
    v_id      bigint;
begin
    if v_at > 0 and right(v_name, 1) = ']' then
        v_company := substr(v_name, v_at + 2, length(v_name) - v_at - 2);
        v_name := left(v_name, v_at - 1);
    end if;
    select s."工作人员编号" into v_id
      from "工作人员" s
      left join "组织机构" o on o."组织机构编号" = s."组织机构编号"
      left join "业主单位" c on c."业主单位编号" = o."业主单位编号"
     where lower(s."用户名") = lower(v_name)
       and s."数据级别" = 0
       and (v_company is null or c."企业代码" = v_company)
     order by s."工作人员编号"
     limit 1;
    return v_id;
end $$;

create or replace function pkg_celltree.getusername(p_userid bigint)
returns varchar language sql stable as $$
    select coalesce(nullif("真实姓名", ''), "用户名")
      from "工作人员" where "工作人员编号" = p_userid;
$$;

create or replace function common.getusersorgid(p_userid bigint)
returns bigint language sql stable as $$
    select "组织机构编号" from "工作人员" where "工作人员编号" = p_userid;
$$;

-- Anyone with a live account on the teaching platform (teachers and the
-- school's administrators) may run classes; students and other staff may not.
create or replace function pkg_jgpt_org.ctuseristeacher(p_userid bigint)
returns integer language sql stable as $$
    select case when exists (select 1 from ct_jg_user u
                              where u.ctuserid = p_userid and u.datalevel = 0)
                then 1 else 0 end;
$$;

create or replace function pkg_jgpt_org.getjguserid(p_userid bigint)
returns bigint language sql stable as $$
    select min(u.id) from ct_jg_user u where u.ctuserid = p_userid and u.datalevel = 0;
$$;

create or replace function pkg_jgpt_org.getjgrolenamebyctuserid(p_userid bigint)
returns varchar language sql stable as $$
    select u.rolename from ct_jg_user u
     where u.ctuserid = p_userid and u.datalevel = 0
     order by u.id limit 1;
$$;

create or replace function pkg_jgpt_org.getjgroletypebyctuserid(p_userid bigint)
returns varchar language sql stable as $$
    select u.roletype from ct_jg_user u
     where u.ctuserid = p_userid and u.datalevel = 0
     order by u.id limit 1;
$$;

-- The latest version of a program is the setting '<code>_LatestVersion'.
create or replace function common.getupdatelatestversion(p_appcode text)
returns varchar language sql stable as $$
    select coalesce((select "控制参数" from "系统控制项"
                      where "名称" = p_appcode || '_LatestVersion' and "数据级别" = 0), '');
$$;

create or replace function pkg_jgpt.getgbcodename(p_typecode text, p_code text)
returns varchar language sql stable as $$
    select g.name from ct_jg_gbcode g
     where g.typecode = p_typecode and g.code = p_code and g.datalevel = 0
     order by g.id limit 1;
$$;

create or replace function pkg_jgpt_baseinfo.addcharbeforestr(p_text text, p_char text, p_count integer)
returns varchar language sql immutable as $$
    select repeat(coalesce(p_char, ''), greatest(coalesce(p_count, 0), 0)) || coalesce(p_text, '');
$$;

-- Stores one log line and answers its id.
create or replace function pkg_jgpt.addlog(
    p_category text, p_objtype text, p_objid bigint, p_objname text,
    p_logtype integer, p_content text, p_creator bigint)
returns bigint language sql as $$
    insert into ct_jg_log (category, objtype, objid, objname, logtype, content, creator)
    values (p_category, p_objtype, p_objid, p_objname, p_logtype, p_content, p_creator)
    returning id;
$$;

-- Code counters. A code is the counter's prefix followed by the number,
-- zero-padded to the counter's width.
create or replace function pkg_celltree.format_code(p_prefix text, p_value bigint, p_width integer)
returns varchar language sql immutable as $$
    select p_prefix || case when length(p_value::text) >= p_width then p_value::text
                            else lpad(p_value::text, p_width, '0') end;
$$;

create or replace function pkg_celltree.counter_sequence(p_name text, out seq regclass, out prefix text, out width integer)
language plpgsql stable as $$
begin
    select d.seqname::regclass, d.prefix, d.width into seq, prefix, width
      from ct_celltree_seqdef d where d.name = p_name and d.datalevel = 0;
    if not found then
        raise exception using message = 'ORA-20001: 未定义编码规则：' || coalesce(p_name, '');
    end if;
end $$;

-- Takes the next code. The counters are the database's: the code functions run
-- as its owner, whoever asks.
create or replace function pkg_celltree.getnextcelltreeseq(p_name text)
returns varchar language plpgsql security definer set search_path = public, pg_temp as $$
declare
    c record;
begin
    select * into c from pkg_celltree.counter_sequence(p_name);
    return pkg_celltree.format_code(c.prefix, nextval(c.seq), c.width);
end $$;

-- Shows the code that the next getnextcelltreeseq will take, without taking it.
create or replace function pkg_celltree.getnextcelltreeprevseq(p_name text)
returns varchar language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
    c      record;
    v_next bigint;
begin
    select * into c from pkg_celltree.counter_sequence(p_name);
    select coalesce(s.last_value + s.increment_by, s.start_value) into v_next
      from pg_sequences s
      join pg_namespace n on n.nspname = s.schemaname
      join pg_class k on k.relnamespace = n.oid and k.relname = s.sequencename
     where k.oid = c.seq;
    return pkg_celltree.format_code(c.prefix, v_next, c.width);
end $$;

-- Type id of a library question: where it sits in the classification tree.
create or replace function q8c_quesman_getquestypeid(p_quesid bigint)
returns bigint language sql stable as $$
    select t.questypeid from ct_jg_quesandtypes t
     where t.quesid = p_quesid and t.datalevel = 0
     order by t.id limit 1;
$$;
