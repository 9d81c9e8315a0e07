-- Class rosters, student pod fields and student groups.

-- statement: classes.students
select t.id, t.classid as rid, t.name, t.podno, t.podstatus, t.seatno, t.studentno,
       a."用户名" as username
  from ct_jg_student t
  left join "工作人员" a on a."工作人员编号" = t.ctuserid
 where t.datalevel = 0 and t.classid = :classid::bigint
 order by t.seatno, t.studentno;

-- statement: classes.groups
select t.* from ct_jg_q8stugroup t
 where t.datalevel = 0 and t.pid = 0 and t.classid = :classid::bigint
 order by t.id desc;

-- statement: students.save_pod
-- outputs: res_id
select res_id from pkg_lectern_records.save_student_pod(
    p_res_id => :res_id::bigint, p_podno => :podno::integer, p_podstatus => :podstatus::text);

-- statement: groups.relations
select t.* from ct_jg_q8stugrprel t
 where t.datalevel = 0 and t.rootgroupid = :groupid::bigint
 order by t.id;

-- statement: groups.children
select t.* from ct_jg_q8stugroup t
 where t.datalevel = 0 and t.pid = :pid::bigint
 order by t.id;

-- statement: groups.save
-- outputs: res_id
select res_id from pkg_lectern_records.save_stu_group(
    p_res_id => :res_id::bigint, p_datalevel => :datalevel::integer,
    p_pid => :pid::bigint, p_classid => :classid::bigint, p_caption => :caption::text,
    p_typename => :typename::text, p_memo => :memo::text, p_orgid => :orgid::bigint,
    p_creatorid => :creatorid::bigint, p_createdate => :createdate::timestamp);

-- statement: groups.save_relation
-- outputs: res_id
select res_id from pkg_lectern_records.save_stu_grp_rel(
    p_res_id => :res_id::bigint, p_datalevel => :datalevel::integer,
    p_stuid => :stuid::bigint, p_rootgroupid => :rootgroupid::bigint,
    p_subgroupid => :subgroupid::bigint, p_orgid => :orgid::bigint,
    p_creatorid => :creatorid::bigint, p_createdate => :createdate::timestamp);
