-- The report of a stored activity: the selection menu's lists (subject, sheet type and
-- code, sheet, activity; the classes are the menus' own) and what the report loads. The lists
-- answer only for the signed-in teacher; the policies limit the rows further.

-- statement: reports.menu_courses
select distinct r.name
  from ct_jg_courseplan t
  join ct_jg_courseset s on s.id = t.coursesetid
  join ct_jg_courseman r on r.id = s.courseid
 where t.teacherid = pkg_jgpt_org.getjguserid(:i_userid::bigint)
   and lectern_access.is_session_user(:i_userid::bigint)
   and t.datalevel = 0 and s.datalevel = 0 and r.datalevel = 0
 order by r.name;

-- statement: reports.menu_sheet_types
select distinct t.typename as name
  from ct_jg_q8examsheet t
 where t.creator = :i_userid::bigint and lectern_access.is_session_user(:i_userid::bigint)
   and t.datalevel = 0 and t.typename is not null
 order by name;

-- statement: reports.menu_sheet_codes
-- The newest hundred codes.
select t.sheetcode as name
  from ct_jg_q8examsheet t
 where t.creator = :i_userid::bigint and lectern_access.is_session_user(:i_userid::bigint)
   and t.datalevel = 0 and t.sheetcode is not null
 order by t.id desc
 limit 100;

-- statement: reports.menu_sheets
-- The newest hundred sheets of the subject (and type, and code beginning) for the
-- class's grade.
select t.title as name, t.id as value
  from ct_jg_q8examsheet t
 where t.creator = :i_userid::bigint and lectern_access.is_session_user(:i_userid::bigint)
   and t.datalevel = 0 and t.coursename = :s_coursename::text
   and (:s_typename::text = '所有类型' or t.typename = :s_typename::text)
   and (coalesce(:s_sheetcode::text, '') = '' or starts_with(t.sheetcode, :s_sheetcode::text))
   and exists (select 1 from ct_jg_class s join ct_jg_grade r on r.id = s.gradeid
                where s.id = :i_classid::bigint and r.gradename = t.gradename)
 order by t.id desc
 limit 100;

-- statement: reports.menu_activities
-- The live activities of the sheet with the class, newest first.
select t.caption as name, t.id as value
  from ct_jg_q8examtest t
 where t.creator = :i_userid::bigint and lectern_access.is_session_user(:i_userid::bigint)
   and t.sheetid = :i_sheetid::bigint and t.classid = :i_classid::bigint
   and t.datalevel = 0
 order by t.id desc;

-- statement: reports.sheet
-- Also a sheet deleted since: the report of a stored activity still opens.
select t.* from ct_jg_q8examsheet t
 where t.id = :sheetid::bigint;

-- statement: reports.students
-- Numeric seats in their order, any other seat text after them.
select t.id, t.classid as rid, t.name, t.podno, t.podstatus, t.seatno, t.studentno
  from ct_jg_student t
 where t.datalevel = 0 and t.classid = :classid::bigint
 order by case when t.seatno::text ~ '^\s*[0-9]{1,18}\s*$' then trim(t.seatno::text)::bigint end nulls last,
          t.seatno::text, t.studentno, t.id;

