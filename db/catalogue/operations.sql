-- The named database operations of the windows and records. Operations that
-- commit in the program (end activity, answer key, radio settings, sheet
-- deletion, section change) are followed by the session's commit; the client
-- log commits in a transaction of its own.

-- statement: ops.latest_activity
-- outputs: activityid, typename
select t.id as activityid, t.typename
  from ct_jg_q8examtest t
 where t.id = (select max(a.id) from ct_jg_q8examtest a
                where a.sheetid = :sheetid::bigint and a.classid = :classid::bigint
                  and a.datalevel = 0 and a.typename in ('随堂互动', '随堂测试'));

-- statement: ops.question_defaults
-- outputs: score, timelimit, qno, groupname
select coalesce(case when g.quesscore > 0 then g.quesscore end, s.quesscore) as score,
       coalesce(case when g.deftimelimit > 0 then g.deftimelimit end, s.deftimelimit) as timelimit,
       (select coalesce(max(q.qno), 0) + 1 from ct_jg_q8examques q
         where q.examsheetid = s.id and q.datalevel = 0) as qno,
       g.groupcaption as groupname
  from ct_jg_q8examsheet s
  left join ct_jg_q8examquesgroup g
    on g.id = :groupid::bigint and :groupid::bigint > 0 and g.datalevel = 0
 where s.id = :sheetid::bigint and s.datalevel = 0;

-- statement: ops.sheet_defaults_of_question
-- outputs: quesscore, deftimelimit
select s.quesscore, s.deftimelimit
  from ct_jg_q8examques q
  join ct_jg_q8examsheet s on s.id = q.examsheetid and s.datalevel = 0
 where q.id = :questionid::bigint and q.datalevel = 0;

-- statement: ops.next_sub_question_no
-- outputs: qno
select coalesce(max(q.qno), 0) + 1 as qno
  from ct_jg_q8examques q
 where q.pid = :parentid::bigint and q.datalevel = 0;

-- statement: ops.library_question_info
-- outputs: sharemode, libtypeid
select q.sharemode, t.questypeid as libtypeid
  from ct_jg_quesman q
  left join ct_jg_quesandtypes t on t.quesid = q.id and t.datalevel = 0
 where q.id = :id::bigint
 order by t.id
 limit 1;

-- statement: ops.library_question_share
-- outputs: sharemode, quesid
select q.sharemode, t.quesid
  from ct_jg_quesman q
  join ct_jg_quesandtypes t on t.quesid = q.id and t.datalevel = 0
 where q.id = :id::bigint
 order by t.id
 limit 1;

-- statement: ops.end_activity
select q8c_examtest_end(:id::bigint);

-- statement: ops.activity_count_and_latest
-- outputs: cnt, latestid
select count(*) as cnt, max(t.id) as latestid
  from ct_jg_q8examtest t
 where t.sheetid = :sheetid::bigint and t.classid = :classid::bigint
   and t.datalevel = 0 and t.typename in ('随堂互动', '随堂测试');

-- statement: ops.update_answer_key
select pkg_lectern_ops.update_answer_key(:questionid::bigint, :answer::text);

-- statement: ops.end_activity_of_type
select pkg_lectern_ops.end_activity_of_type(:id::bigint, :typename::text);

-- statement: ops.database_now
-- outputs: sysdate
-- The time of this statement, not of the transaction it may run in.
select statement_timestamp()::timestamp as sysdate;

-- statement: ops.upload_client_log
-- outputs: logged
-- transaction: own
-- The log lines are stored and committed at once, apart from whatever the
-- session's transaction holds.
select pkg_lectern_ops.upload_client_log(:log::text[], :creator::bigint[]) as logged;

-- statement: ops.store_radio_for_class
-- outputs: free
select free
  from pkg_lectern_records.store_radio_for_class(:classid::bigint, :podchannelno::integer,
                                                 :podaddress::text, :podaddrid::text);

-- statement: ops.next_sheet_code
-- outputs: sheetcode
select pkg_celltree.getnextcelltreeseq('Q8试卷编码') as sheetcode;

-- statement: ops.preview_sheet_code
-- outputs: sheetcode
select pkg_celltree.getnextcelltreeprevseq('Q8试卷编码') as sheetcode;

-- statement: ops.edition_tree
with recursive tree (id, name, lvl, path) as (
    select t.id, t.name, 0, array[coalesce(t.orderno, 0)::bigint, t.id]
      from ct_jg_questypeman t
     where t.stylecode = 'BB' and t.datalevel = 0
       and not exists (select 1 from ct_jg_questypeman p
                        where p.id = t.pid and p.stylecode = 'BB' and p.datalevel = 0)
    union all
    select c.id, c.name, tree.lvl + 1, tree.path || array[coalesce(c.orderno, 0)::bigint, c.id]
      from ct_jg_questypeman c
      join tree on c.pid = tree.id
     where c.stylecode = 'BB' and c.datalevel = 0 and tree.lvl < 20
)
select pkg_jgpt_baseinfo.addcharbeforestr(tree.name, '　', tree.lvl) as name, tree.id
  from tree
 order by tree.path;

-- statement: ops.grades_for_teacher
select t.name
       || case when pkg_jgpt_org.getjgrolenamebyctuserid(:userid::bigint) is distinct from '系统管理员'
                    and exists (select 1
                                  from ct_jg_courseplan p
                                  join ct_jg_user u on u.id = p.teacherid and u.datalevel = 0
                                  join ct_jg_class c on c.id = p.classid and c.datalevel = 0
                                  join ct_jg_grade g on g.id = c.gradeid
                                 where u.ctuserid = :userid::bigint and p.datalevel = 0
                                   and g.gradename = t.name)
               then ' *' else '' end as name,
       t.id
  from ct_jg_questypeman t
 where t.stylecode = 'NJ' and t.datalevel = 0
 order by t.orderno, t.id;

-- statement: ops.courses_for_teacher
select t.name, t.id
  from ct_jg_questypeman t
 where t.stylecode = 'KM' and t.datalevel = 0
   and (pkg_jgpt_org.getjgrolenamebyctuserid(:userid::bigint) in ('系统管理员', '学校管理员')
        or (pkg_jgpt_org.getjgroletypebyctuserid(:userid::bigint) = '200'
            and t.name in (select m.name
                             from ct_jg_courseplan p
                             join ct_jg_user u on u.id = p.teacherid and u.datalevel = 0
                             join ct_jg_courseset s on s.id = p.coursesetid and s.datalevel = 0
                             join ct_jg_courseman m on m.id = s.courseid and m.datalevel = 0
                            where u.ctuserid = :userid::bigint and p.datalevel = 0)))
 order by t.orderno, t.id;

-- statement: ops.download_answer_content
select a.answercontent
  from ct_jg_q8examansw a
 where a.id = :id::bigint and a.datalevel = 0;

-- statement: ops.question_groups
select g.groupcaption, g.id, g.quesscore, g.deftimelimit
  from ct_jg_q8examquesgroup g
 where g.examsheetid = :sheetid::bigint and g.datalevel = 0
 order by g.gno, g.id;

-- statement: ops.change_question_section
select pkg_q8class_quesman.changequessectionbyname(:id::bigint, :kp::text, :userid::bigint);

-- statement: ops.resort_qno_before_insert
select pkg_q8class_examsheet.resortqnobeforeinsert(:qid::bigint, :qcount::integer);

-- statement: ops.question_types_for_type
select t.id || '=' || t.name as name, t.relainfo
  from ct_jg_questypeinrela r
  join ct_jg_questypeman t on t.id = r.rquestypeid
 where r.mquestypeid = pkg_q8class_quesman.gettypetreerootid(:typeid::bigint)
   and r.datalevel = 0 and t.datalevel = 0 and t.stylecode = 'TX' and t.sharemode = 10
 order by t.pid, t.orderno, t.id;

-- statement: ops.question_types_for_sheet
select t.id || '=' || t.name as name, t.relainfo
  from ct_jg_questypeinrela r
  join ct_jg_questypeman t on t.id = r.rquestypeid
 where r.mquestypeid in (select k.id
                           from ct_jg_questypeman k
                           join ct_jg_q8examsheet s on s.coursename = k.name
                          where s.id = :sheetid::bigint and k.stylecode = 'KM' and k.datalevel = 0)
   and r.datalevel = 0 and t.datalevel = 0 and t.stylecode = 'TX' and t.sharemode = 10
 order by t.pid, t.orderno, t.id;

-- statement: ops.sheet_has_activities
-- outputs: cnt
select count(*) as cnt from ct_jg_q8examtest t where t.sheetid = :sheetid::bigint;

-- statement: ops.delete_sheet_now
select pkg_lectern_ops.delete_sheet_now(:id::bigint);

-- statement: ops.attachment_sizes
-- outputs: total
select coalesce(sum(a.filesize), 0) as total
  from unnest(:idlist::bigint[]) as q (id)
  cross join lateral (select f.filesize
                        from ct_jg_q8examques_att f
                       where f.wfinstid = q.id and f.datalevel = 0
                       order by f.ct_jg_q8examques_attid
                       limit 1) a;

-- statement: ops.download_question_attachment
-- outputs: lobfile, filename
select f.fileblob as lobfile, f.filename
  from ct_jg_q8examques_att f
 where f.ct_jg_q8examques_attid = :id::bigint and f.datalevel = 0;

-- statement: ops.download_courseware_attachment
-- outputs: lobfile, filename
select f.fileblob as lobfile, f.filename
  from ct_jg_q8teachres_att f
 where f.ct_jg_q8teachres_attid = :id::bigint and f.datalevel = 0;

-- statement: ops.list_schools_for_teacher
select sc.schoolname as name
  from ct_jg_courseplan p
  join ct_jg_user u on u.id = p.teacherid and u.datalevel = 0
  join ct_jg_class c on c.id = p.classid and c.datalevel = 0
  join ct_jg_school sc on sc.id = c.schoolid and sc.datalevel = 0
 where u.ctuserid = :userid::bigint and p.datalevel = 0
 group by sc.schoolname
 order by min(sc.id);

-- statement: ops.list_grades_for_teacher
select g.gradename as name
  from ct_jg_courseplan p
  join ct_jg_user u on u.id = p.teacherid and u.datalevel = 0
  join ct_jg_class c on c.id = p.classid and c.datalevel = 0
  join ct_jg_grade g on g.id = c.gradeid and g.datalevel = 0
 where u.ctuserid = :userid::bigint and p.datalevel = 0
 group by g.gradename
 order by min(g.gradecode);

-- statement: ops.list_courses_for_teacher
select m.name
  from ct_jg_courseplan p
  join ct_jg_user u on u.id = p.teacherid and u.datalevel = 0
  join ct_jg_courseset s on s.id = p.coursesetid and s.datalevel = 0
  join ct_jg_courseman m on m.id = s.courseid and m.datalevel = 0
 where u.ctuserid = :userid::bigint and p.datalevel = 0
 group by m.name
 order by min(coalesce(m.orderno, m.id));

-- statement: ops.list_sheet_categories
select t.name from ct_jg_gbcode t
 where t.typecode = 'Q8-SJFL' and t.datalevel = 0
 order by t.orderno;
