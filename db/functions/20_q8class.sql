-- Activity statistics, sheet and library post-processing.

-- Closes an activity.
create or replace function q8c_examtest_end(p_id bigint)
returns void language sql as $$
    update ct_jg_q8examtest set examstatus = 1
     where id = p_id and datalevel = 0 and examstatus is distinct from 1;
$$;

-- Recounts the statistics rows of pairs of activity and question, given as two
-- arrays of the same length. Each pair is counted on its own through the
-- activity's index, however many answers the table holds. PL/pgSQL keeps the
-- plan for the session.
create or replace function pkg_q8class.refreshquesstats(p_testids bigint[], p_quesids bigint[])
returns void language plpgsql as $$
begin
    insert into ct_jg_q8examtestreinfo as r (examtestid, questionid, ansnum, rightnum, scoresum, updatedate)
    select p.testid, p.quesid, s.ansnum, s.rightnum, s.scoresum, statement_timestamp()
      from (select distinct u.testid, u.quesid from unnest(p_testids, p_quesids) u(testid, quesid)
             where u.testid is not null and u.quesid is not null) p
     cross join lateral (
            select count(distinct a.studentid) filter (where coalesce(a.answer, '') <> '') as ansnum,
                   count(distinct a.studentid) filter (where a.isright = 1) as rightnum,
                   coalesce(sum(a.score) filter (where a.isright = 1), 0) as scoresum
              from ct_jg_q8examansw a
             where a.activetestid = p.testid and a.questionid = p.quesid and a.datalevel = 0) s
    on conflict (examtestid, questionid) do update
       set ansnum = excluded.ansnum, rightnum = excluded.rightnum,
           scoresum = excluded.scoresum, updatedate = excluded.updatedate, datalevel = 0;
end $$;

create or replace function pkg_q8class.refreshquesstat(p_testid bigint, p_quesid bigint)
returns void language sql as $$
    select pkg_q8class.refreshquesstats(array[p_testid], array[p_quesid]);
$$;

-- Prepares an empty statistics row for every question of the activity's sheet.
create or replace function pkg_q8class.initactivetestreinfo(p_testid bigint)
returns void language sql as $$
    insert into ct_jg_q8examtestreinfo (examtestid, questionid)
    select t.id, q.id
      from ct_jg_q8examtest t
      join ct_jg_q8examques q on q.examsheetid = t.sheetid and q.datalevel = 0
                             and coalesce(q.ismain, 0) = 0
     where t.id = p_testid
    on conflict (examtestid, questionid) do nothing;
$$;

create or replace function pkg_q8class.updatequesansnum(p_answerid bigint)
returns void language plpgsql as $$
declare
    v_testid bigint;
    v_quesid bigint;
begin
    select activetestid, questionid into v_testid, v_quesid
      from ct_jg_q8examansw where id = p_answerid;
    if v_testid is not null and v_quesid is not null then
        perform pkg_q8class.refreshquesstat(v_testid, v_quesid);
    end if;
end $$;

-- Ends an interactive or test activity: final statistics for every question
-- answered in it, and the activity closed.
create or replace function pkg_q8class.endactivetest(p_testid bigint)
returns void language plpgsql as $$
declare
    v_quesid bigint;
begin
    for v_quesid in
        select distinct a.questionid from ct_jg_q8examansw a
         where a.activetestid = p_testid and a.questionid is not null
    loop
        perform pkg_q8class.refreshquesstat(p_testid, v_quesid);
    end loop;
    perform q8c_examtest_end(p_testid);
end $$;

-- After sheet questions were stored: each takes its sheet's subject when it has
-- none, and each sheet's question count follows its live questions.
create or replace function pkg_q8class_examsheet.afterquestionssaved(p_quesids bigint[])
returns void language plpgsql as $$
begin
    update ct_jg_q8examques q
       set coursename = s.coursename
      from ct_jg_q8examsheet s
     where q.id = any(p_quesids) and s.id = q.examsheetid
       and coalesce(q.coursename, '') = '' and coalesce(s.coursename, '') <> '';
    update ct_jg_q8examsheet s
       set quescount = c.live
      from (select q.examsheetid,
                   count(*) filter (where q.datalevel = 0 and coalesce(q.ismain, 0) = 0) as live
              from ct_jg_q8examques q
             where q.examsheetid in (select examsheetid from ct_jg_q8examques where id = any(p_quesids))
             group by q.examsheetid) c
     where s.id = c.examsheetid and s.quescount is distinct from c.live;
end $$;

create or replace function pkg_q8class_examsheet.genexamquesinfoaftersaveposted(p_quesid bigint, p_userid bigint)
returns void language sql as $$
    select pkg_q8class_examsheet.afterquestionssaved(array[p_quesid]);
$$;

-- Makes room for p_count questions right after question p_quesid: every live
-- question of the same sheet and level numbered above it moves down by p_count.
create or replace function pkg_q8class_examsheet.resortqnobeforeinsert(p_quesid bigint, p_count integer)
returns void language plpgsql as $$
declare
    v_sheetid bigint;
    v_qno     integer;
    v_pid     bigint;
begin
    select examsheetid, qno, coalesce(pid, 0) into v_sheetid, v_qno, v_pid
      from ct_jg_q8examques where id = p_quesid and datalevel = 0;
    if not found or coalesce(p_count, 0) <= 0 then
        return;
    end if;
    update ct_jg_q8examques
       set qno = qno + p_count
     where examsheetid = v_sheetid and datalevel = 0
       and coalesce(pid, 0) = v_pid and qno > v_qno;
end $$;

-- A courseware sheet mirrors its teaching resource's header.
create or replace function pkg_q8class_examsheet.synteachresinfotoexamsheet(p_resid bigint, p_sheetid bigint)
returns void language sql as $$
    update ct_jg_q8examsheet s
       set title = r.title, coursename = r.coursename, gradename = r.gradename,
           schoolname = r.schoolname, comments = r.comments
      from ct_jg_q8teachres r
     where r.id = p_resid and s.id = p_sheetid;
$$;

-- Root of the classification tree that holds a node.
create or replace function pkg_q8class_quesman.gettypetreerootid(p_typeid bigint)
returns bigint language sql stable as $$
    with recursive up (id, pid, depth) as (
        select t.id, t.pid, 0 from ct_jg_questypeman t where t.id = p_typeid
        union all
        select t.id, t.pid, up.depth + 1
          from ct_jg_questypeman t join up on t.id = up.pid
         where up.depth < 50
    )
    select id from up order by depth desc limit 1;
$$;

-- Puts a library question in one place of the classification tree.
create or replace function pkg_q8class_quesman.settype(p_quesid bigint, p_typeid bigint)
returns void language plpgsql as $$
begin
    if exists (select 1 from ct_jg_quesandtypes
                where quesid = p_quesid and questypeid = p_typeid and datalevel = 0) then
        update ct_jg_quesandtypes set datalevel = -1
         where quesid = p_quesid and questypeid <> p_typeid and datalevel = 0;
        return;
    end if;
    update ct_jg_quesandtypes set datalevel = -1 where quesid = p_quesid and datalevel = 0;
    insert into ct_jg_quesandtypes (quesid, questypeid) values (p_quesid, p_typeid);
end $$;

-- After a library question was stored ('New', 'Modify' or 'Delete'). The
-- school id is accepted for the portal's sharing rules; nothing here uses it.
create or replace function pkg_q8class_quesman.genquesinfoaftersaveposted(
    p_act text, p_quesid bigint, p_typeid bigint, p_schoolid bigint)
returns void language plpgsql as $$
begin
    if p_act = 'Delete' then
        update ct_jg_quesandtypes set datalevel = -1 where quesid = p_quesid and datalevel = 0;
        update ct_jg_q8kprela set datalevel = -1
         where targetid = p_quesid and targettype = 1 and datalevel = 0;
        return;
    end if;
    if coalesce(p_typeid, 0) > 0 then
        perform pkg_q8class_quesman.settype(p_quesid, p_typeid);
    end if;
    update ct_jg_quesman set updatestatus = 1 where id = p_quesid;
end $$;

-- Moves a library question to the teaching unit of that name, preferring a
-- unit in the tree the question already belongs to.
create or replace function pkg_q8class_quesman.changequessectionbyname(
    p_quesid bigint, p_sectionname text, p_userid bigint)
returns void language plpgsql as $$
declare
    v_root   bigint := pkg_q8class_quesman.gettypetreerootid(q8c_quesman_getquestypeid(p_quesid));
    v_unitid bigint;
begin
    select t.id into v_unitid
      from ct_jg_questypeman t
     where t.stylecode = 'DY' and t.name = btrim(p_sectionname) and t.datalevel = 0
     order by (pkg_q8class_quesman.gettypetreerootid(t.id) is not distinct from v_root) desc, t.id
     limit 1;
    if v_unitid is null then
        raise exception using message = 'ORA-20001: 未找到章节：' || coalesce(p_sectionname, '');
    end if;
    perform pkg_q8class_quesman.settype(p_quesid, v_unitid);
end $$;
