-- Lists the hosted pages read: the teaching units of a course set and the sheets of a unit.
-- The teacher is the session's own account, never a bind.

-- statement: pages.sections
-- The course set that the signed-in teacher teaches the class with in the subject; its
-- textbook names the volume of the classification tree (edition, subject and volume
-- names in a row), whose teaching units are listed as a tree in their order.
with recursive course_set as (
    select s.textbook, m.name as coursename
      from ct_jg_courseplan p
      join ct_jg_user u on u.id = p.teacherid and u.datalevel = 0
      join ct_jg_courseset s on s.id = p.coursesetid and s.datalevel = 0
      join ct_jg_courseman m on m.id = s.courseid and m.datalevel = 0
     where u.ctuserid = lectern_access.staff_id() and p.datalevel = 0
       and p.classid = :classid::bigint and m.name = :coursename::text
     order by p.id
     limit 1
), volume as (
    select v.id
      from course_set c
      join ct_jg_questypeman k on k.stylecode = 'KM' and k.name = c.coursename and k.datalevel = 0
      join ct_jg_questypeman e on e.pid = k.id and e.stylecode = 'BB' and e.datalevel = 0
      join ct_jg_questypeman v on v.pid = e.id and v.stylecode = 'BB' and v.datalevel = 0
     where e.name || k.name || v.name = c.textbook
), units (id, pid, name, lvl, path) as (
    select t.id, t.pid, t.name, 1, array[coalesce(t.orderno, 0)::bigint, t.id]
      from ct_jg_questypeman t
      join volume on t.pid = volume.id
     where t.stylecode = 'DY' and t.datalevel = 0
    union all
    select c.id, c.pid, c.name, units.lvl + 1, units.path || array[coalesce(c.orderno, 0)::bigint, c.id]
      from ct_jg_questypeman c
      join units on c.pid = units.id
     where c.stylecode = 'DY' and c.datalevel = 0 and units.lvl < 20
)
select units.id, units.pid, units.name, units.lvl as level,
       (select count(*) from ct_jg_questypeman c
         where c.pid = units.id and c.stylecode = 'DY' and c.datalevel = 0) as childcount
  from units
 order by units.path;

-- statement: pages.section_sheets
-- The sheets of a teaching unit (named by the sheet's section) with the class's use of each:
-- how many activities, the last one and whether that one has answers.
select s.id, s.title, s.typename, coalesce(s.quescount, 0) as quescount,
       a.usetime, coalesce(a.lasttestid, 0) as lasttestid,
       case when exists (select 1 from ct_jg_q8examansw w
                          where w.activetestid = a.lasttestid and w.datalevel = 0)
            then 1 else 0 end as testcount
  from ct_jg_q8examsheet s
  join ct_jg_questypeman u on u.id = :sectionid::bigint and u.stylecode = 'DY' and u.datalevel = 0
  cross join lateral (select count(*) as usetime, max(t.id) as lasttestid
                        from ct_jg_q8examtest t
                       where t.sheetid = s.id and t.classid = :classid::bigint and t.datalevel = 0) a
 where s.datalevel = 0 and s.sectionname = u.name
 order by s.createdate desc, s.id desc;
