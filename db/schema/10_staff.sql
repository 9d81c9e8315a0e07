-- Staff, organisations and system settings shared with the school's portal.
-- These tables keep their Chinese names and their own 数据级别 column
-- (0 live, -1 deleted), as the portal spells them.

create sequence if not exists "seq_业主单位";
create table if not exists "业主单位" (
    "业主单位编号" bigint primary key default nextval('"seq_业主单位"'),
    "企业代码"     varchar(50),
    "名称"         varchar(200),
    "数据级别"     integer not null default 0
);

create sequence if not exists "seq_组织机构";
create table if not exists "组织机构" (
    "组织机构编号" bigint primary key default nextval('"seq_组织机构"'),
    "名称"         varchar(200) not null,
    "上级编号"     bigint,
    "业主单位编号" bigint,
    "数据级别"     integer not null default 0
);

-- 密码 holds a bcrypt hash (crypt(pw, gen_salt('bf', 10))), never the password.
create sequence if not exists "seq_工作人员";
create table if not exists "工作人员" (
    "工作人员编号" bigint primary key default nextval('"seq_工作人员"'),
    "用户名"       varchar(100) not null,
    "密码"         varchar(100),
    "真实姓名"     varchar(100),
    "组织机构编号" bigint,
    "数据级别"     integer not null default 0
);
-- Login names are unique among live accounts of one organisation.
create unique index if not exists "工作人员_用户名_uk"
    on "工作人员" ("用户名", "组织机构编号") where "数据级别" = 0;
create index if not exists "工作人员_用户名_ix" on "工作人员" (lower("用户名"));

create table if not exists "系统控制项" (
    "名称"     varchar(100) primary key,
    "控制参数" varchar(4000),
    "说明"     varchar(400),
    "数据级别" integer not null default 0
);

-- Teachers and administrators of the teaching platform. ctuserid is the
-- 工作人员编号 of the account; course plans refer to id.
create sequence if not exists seq_ct_jg_user;
create table if not exists ct_jg_user (
    id        bigint primary key default nextval('seq_ct_jg_user'),
    ctuserid  bigint not null,
    name      varchar(100),
    schoolid  bigint,
    rolename  varchar(100),   -- '系统管理员', '学校管理员', '教师'
    roletype  varchar(10),    -- '200' teacher
    datalevel integer not null default 0
);
create index if not exists ct_jg_user_ctuserid_ix on ct_jg_user (ctuserid);

-- Signed-in clients. A row is live (datalevel 0) from sign-in until the
-- client unregisters or goes quiet for longer than its time-out.
create sequence if not exists "seq_q8c_在线用户列表";
create table if not exists "q8c_在线用户列表" (
    id             bigint primary key default nextval('"seq_q8c_在线用户列表"'),
    "工作人员编号" bigint,
    "用户名"       varchar(100),
    "计算机名"     varchar(200),
    "系统用户"     varchar(200),
    "ip地址"       varchar(100),
    "进程号"       bigint,
    "登录时间"     timestamp not null default localtimestamp,
    "最后活跃时间" timestamp not null default localtimestamp,
    datalevel      integer not null default 0
);
create index if not exists "q8c_在线用户列表_user_ix"
    on "q8c_在线用户列表" ("工作人员编号") where datalevel = 0;

-- Server log (the client log lines land here with category '客户端日志').
create sequence if not exists seq_ct_jg_log;
create table if not exists ct_jg_log (
    id         bigint primary key default nextval('seq_ct_jg_log'),
    category   varchar(100),
    objtype    varchar(100),
    objid      bigint,
    objname    varchar(400),
    logtype    integer,
    content    text,
    creator    bigint,
    createdate timestamp not null default localtimestamp,
    datalevel  integer not null default 0
);
create index if not exists ct_jg_log_created_ix on ct_jg_log (createdate);

-- Code counters (pkg_celltree): each named counter draws from its own
-- sequence, so taking a code never blocks another session.
create sequence if not exists seq_ct_celltree_seqdef;
create table if not exists ct_celltree_seqdef (
    id        bigint primary key default nextval('seq_ct_celltree_seqdef'),
    name      varchar(100) not null,
    prefix    varchar(20) not null default '',
    seqname   varchar(100) not null,
    width     integer not null default 6,
    datalevel integer not null default 0
);
create unique index if not exists ct_celltree_seqdef_name_uk
    on ct_celltree_seqdef (name) where datalevel = 0;
create sequence if not exists seq_q8_sheetcode;
