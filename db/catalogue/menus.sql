-- Choices of the selection menus: each answers name (the caption), value and, where a
-- choice may end the menu on its own, ended. Only the signed-in teacher's own rows.

-- statement: menus.teacher_classes
-- The classes of the teacher's course plans.
select distinct s.classname as name, s.id as value, s.classno, s.gradeid
  from ct_jg_courseplan t
  join ct_jg_class s on s.id = t.classid
 where t.teacherid = pkg_jgpt_org.getjguserid(:i_userid::bigint)
   and lectern_access.is_session_user(:i_userid::bigint)
   and t.datalevel = 0 and s.datalevel = 0
 order by s.classno, s.gradeid, name;

-- statement: menus.teacher_courses_of_class
-- The subjects the teacher teaches in the class.
select r.name
  from ct_jg_courseplan t
  join ct_jg_courseset s on s.id = t.coursesetid
  join ct_jg_courseman r on r.id = s.courseid
 where t.teacherid = pkg_jgpt_org.getjguserid(:i_userid::bigint)
   and lectern_access.is_session_user(:i_userid::bigint)
   and t.classid = :i_classid::bigint
   and t.datalevel = 0 and s.datalevel = 0 and r.datalevel = 0
 group by r.name, r.orderno
 order by r.orderno, r.name;

-- statement: menus.sheets_for_class_course
-- The teacher's newest hundred sheets of the subject for the class's grade.
select t.title as name, t.id as value
  from ct_jg_q8examsheet t
 where t.creator = :i_userid::bigint and lectern_access.is_session_user(:i_userid::bigint)
   and t.datalevel = 0 and t.coursename = :s_course::text
   and exists (select 1 from ct_jg_class s join ct_jg_grade r on r.id = s.gradeid
                where s.id = :i_classid::bigint and r.gradename = t.gradename)
 order by t.id desc
 limit 100;

-- statement: menus.activities_of_sheet
-- The teacher's live activities of the sheet, newest first, named by class and start.
select coalesce(c.classname, '') || ' ' || to_char(t.createdate, 'YYYY-MM-DD HH24:MI') as name,
       t.id as value
  from ct_jg_q8examtest t
  left join ct_jg_class c on c.id = t.classid
 where t.creator = :i_userid::bigint and lectern_access.is_session_user(:i_userid::bigint)
   and t.sheetid = :i_shtid::bigint and t.datalevel = 0
 order by t.id desc;

-- statement: menus.teacher_classes_for_sheet
-- The teacher's classes whose grade and subject are the sheet's; a sheet without a grade
-- or a subject suits every grade or subject.
select distinct c.classname as name, c.id as value, c.gradeid, c.classno
  from ct_jg_courseplan t
  join ct_jg_class c on c.id = t.classid
  join ct_jg_courseset s on s.id = t.coursesetid
  join ct_jg_courseman r on r.id = s.courseid
  left join ct_jg_grade g on g.id = c.gradeid
  join ct_jg_q8examsheet h on h.id = :i_shtid::bigint
 where t.teacherid = pkg_jgpt_org.getjguserid(:i_userid::bigint)
   and lectern_access.is_session_user(:i_userid::bigint)
   and t.datalevel = 0 and c.datalevel = 0 and s.datalevel = 0 and h.datalevel = 0
   and (coalesce(h.gradename, '') = '' or g.gradename = h.gradename)
   and (coalesce(h.coursename, '') = '' or r.name = h.coursename)
 order by c.gradeid, c.classno;

-- statement: menus.teacher_classes_for_course_grade
-- The teacher's classes of the grade in which they teach the subject.
select distinct c.classname as name, c.id as value, c.gradeid, c.classno
  from ct_jg_courseplan t
  join ct_jg_class c on c.id = t.classid
  join ct_jg_courseset s on s.id = t.coursesetid
 where t.teacherid = pkg_jgpt_org.getjguserid(:i_userid::bigint)
   and lectern_access.is_session_user(:i_userid::bigint)
   and s.courseid = :i_courseid::bigint and c.gradeid = :i_gradeid::bigint
   and t.datalevel = 0 and c.datalevel = 0 and s.datalevel = 0
 order by c.gradeid, c.classno;
