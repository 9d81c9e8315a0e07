-- Row-level security: a session of lectern-server runs as lectern_teacher with
-- the signed-in account set (05_access.sql). A teacher sees the rows of their
-- own school (and the shared reference data), writes only their own sheets and
-- activities and what hangs below them, and reads a class only of their
-- school. The database owner, which the server functions that must cross rows
-- run as (security definer), is not bound by these policies.
--
-- The role is the cluster's: scripts/server-up creates it and lets the server's
-- login role switch to it.

do $$
begin
    if not exists (select from pg_roles where rolname = 'lectern_teacher') then
        raise exception 'the role lectern_teacher is missing (create role lectern_teacher nologin; grant lectern_teacher to <server login>)';
    end if;
end $$;

grant usage on schema public, common, pkg_celltree, pkg_jgpt, pkg_jgpt_org, pkg_jgpt_baseinfo,
    pkg_q8class, pkg_q8class_examsheet, pkg_q8class_quesman, pkg_lectern_records,
    pkg_lectern_session, pkg_lectern_ops, lectern_access to lectern_teacher;
grant usage on all sequences in schema public to lectern_teacher;

-- Reading: everything but the passwords, the online-user list and the code counters.
grant select on all tables in schema public to lectern_teacher;
revoke select on "工作人员", "q8c_在线用户列表", ct_celltree_seqdef from lectern_teacher;
grant select ("工作人员编号", "用户名", "真实姓名", "组织机构编号", "数据级别") on "工作人员" to lectern_teacher;

-- Writing: the teaching data, the pod fields of students and the radio settings of classes.
grant insert, update on ct_jg_q8examsheet, ct_jg_q8examquesgroup, ct_jg_q8examques, ct_jg_q8examques_att,
    ct_jg_q8examtest, ct_jg_q8examansw, ct_jg_q8examtestreinfo, ct_jg_quesman, ct_jg_quesandtypes,
    ct_jg_q8kprela, ct_jg_q8stugroup, ct_jg_q8stugrprel, ct_jg_q8teachres, ct_jg_q8teachres_att
    to lectern_teacher;
grant insert on ct_jg_log to lectern_teacher;
grant update (podno, podstatus) on ct_jg_student to lectern_teacher;
grant update (podchannelno, podaddress, podaddrid) on ct_jg_class to lectern_teacher;

-- The checks, one function each so that the policies read alike. Each runs as
-- the caller: the policies of the tables it reads apply inside it as well.
create or replace function lectern_access.own_school(p_schoolid bigint)
returns boolean language sql stable as $$
    select p_schoolid = lectern_access.school_id();
$$;

create or replace function lectern_access.sheet_visible(p_orgid bigint, p_creator bigint)
returns boolean language sql stable as $$
    select p_orgid = lectern_access.org_id() or p_creator = lectern_access.staff_id();
$$;

create or replace function lectern_access.sheet_writable(p_orgid bigint, p_creator bigint)
returns boolean language sql stable as $$
    select p_creator = lectern_access.staff_id() and coalesce(p_orgid, lectern_access.org_id()) = lectern_access.org_id();
$$;

create or replace function lectern_access.own_sheet(p_sheetid bigint)
returns boolean language sql stable as $$
    select exists (select 1 from ct_jg_q8examsheet s
                    where s.id = p_sheetid and s.creator = lectern_access.staff_id());
$$;

create or replace function lectern_access.own_question(p_questionid bigint)
returns boolean language sql stable as $$
    select exists (select 1 from ct_jg_q8examques q
                    where q.id = p_questionid and lectern_access.own_sheet(q.examsheetid));
$$;

create or replace function lectern_access.class_visible(p_classid bigint)
returns boolean language sql stable as $$
    select exists (select 1 from ct_jg_class c where c.id = p_classid);
$$;

create or replace function lectern_access.own_activity(p_activityid bigint)
returns boolean language sql stable as $$
    select exists (select 1 from ct_jg_q8examtest t
                    where t.id = p_activityid and t.creator = lectern_access.staff_id());
$$;

create or replace function lectern_access.group_visible(p_groupid bigint)
returns boolean language sql stable as $$
    select exists (select 1 from ct_jg_q8stugroup g where g.id = p_groupid);
$$;

create or replace function lectern_access.resource_visible(p_resid bigint)
returns boolean language sql stable as $$
    select exists (select 1 from ct_jg_q8teachres r where r.id = p_resid);
$$;

create or replace function lectern_access.own_resource(p_resid bigint)
returns boolean language sql stable as $$
    select exists (select 1 from ct_jg_q8teachres r
                    where r.id = p_resid and r.creator = lectern_access.staff_id());
$$;

-- One policy per table and command; a command without a policy is refused.
create or replace function lectern_access.set_policies(
    p_table regclass, p_visible text, p_writable text default null)
returns void language plpgsql as $$
begin
    execute format('alter table %s enable row level security', p_table);
    execute format('drop policy if exists lectern_read on %s', p_table);
    execute format('drop policy if exists lectern_insert on %s', p_table);
    execute format('drop policy if exists lectern_update on %s', p_table);
    execute format('create policy lectern_read on %s for select to lectern_teacher using (%s)', p_table, p_visible);
    if p_writable is not null then
        execute format('create policy lectern_insert on %s for insert to lectern_teacher with check (%s)',
                       p_table, p_writable);
        execute format('create policy lectern_update on %s for update to lectern_teacher using (%s) with check (%s)',
                       p_table, p_writable, p_writable);
    end if;
end $$;

select lectern_access.set_policies('"工作人员"', '"组织机构编号" = lectern_access.org_id()');
select lectern_access.set_policies('ct_jg_class', 'lectern_access.own_school(schoolid)',
                                   'lectern_access.own_school(schoolid)');
select lectern_access.set_policies('ct_jg_student', 'lectern_access.class_visible(classid)',
                                   'lectern_access.class_visible(classid)');
select lectern_access.set_policies('ct_jg_courseplan', 'lectern_access.class_visible(classid)');
select lectern_access.set_policies('ct_jg_q8examsheet', 'lectern_access.sheet_visible(orgid, creator)',
                                   'lectern_access.sheet_writable(orgid, creator)');
select lectern_access.set_policies('ct_jg_q8examquesgroup',
                                   'exists (select 1 from ct_jg_q8examsheet s where s.id = examsheetid)',
                                   'lectern_access.own_sheet(examsheetid)');
select lectern_access.set_policies('ct_jg_q8examques',
                                   'exists (select 1 from ct_jg_q8examsheet s where s.id = examsheetid)',
                                   'lectern_access.own_sheet(examsheetid)');
select lectern_access.set_policies('ct_jg_q8examques_att',
                                   'exists (select 1 from ct_jg_q8examques q where q.id = wfinstid)',
                                   'lectern_access.own_question(wfinstid)');
select lectern_access.set_policies('ct_jg_q8examtest', 'lectern_access.class_visible(classid)',
                                   'creator = lectern_access.staff_id() and lectern_access.class_visible(classid)');
select lectern_access.set_policies('ct_jg_q8examansw',
                                   'exists (select 1 from ct_jg_q8examtest t where t.id = activetestid)',
                                   'lectern_access.own_activity(activetestid)');
select lectern_access.set_policies('ct_jg_q8stugroup', 'lectern_access.class_visible(classid)',
                                   'lectern_access.class_visible(classid)');
select lectern_access.set_policies('ct_jg_q8stugrprel', 'lectern_access.group_visible(rootgroupid)',
                                   'lectern_access.group_visible(rootgroupid)');
select lectern_access.set_policies('ct_jg_q8teachres', 'lectern_access.sheet_visible(orgid, creator)',
                                   'lectern_access.sheet_writable(orgid, creator)');
select lectern_access.set_policies('ct_jg_q8teachres_att', 'lectern_access.resource_visible(wfinstid)',
                                   'lectern_access.own_resource(wfinstid)');
